/*
 * The least a program can do to convert a DSK image the way vortalix does,
 * as a yardstick for its speed and memory: the same 30 reads of 25,000-byte
 * records, the same 1,440 writes of 512 bytes, the one cut of the output and
 * its flush to the disk before the close, and nothing else (no console text,
 * no name rules, no failure messages). Built with -DBASELINE_WITHOUT_FLUSH it
 * leaves the flush out, to tell its cost.
 *
 *   vortalix_baseline IN.DSK OUT.720
 *
 * Record n is read at offset (n - 1) * 25,000 and filled up with zero bytes
 * past the end of the file. Piece 1 is bytes 1 to 24,999 of record 1, pieces
 * 2 to 29 are whole records, piece 30 is the first 12,281 bytes of record 30.
 * Exit status 0, or 1 with a message on standard error.
 */
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/types.h>
#include <unistd.h>

enum {
  RECORD_LENGTH = 25000,
  DSK_IMAGE_SIZE = 737281,
  HEADER_LENGTH = 1,
  WHOLE_RECORD_COUNT = DSK_IMAGE_SIZE / RECORD_LENGTH, /* 29 */
  LAST_PIECE_LENGTH = DSK_IMAGE_SIZE % RECORD_LENGTH,  /* 12,281 */
  OUTPUT_BLOCK_SIZE = 512
};

static unsigned char record[RECORD_LENGTH];
static unsigned char block[OUTPUT_BLOCK_SIZE];
static size_t block_fill;
static int block_cut;
static int output_fd = -1;

static int fail(const char* what) {
  fprintf(stderr, "vortalix_baseline: %s: %s\n", what, strerror(errno));
  return 1;
}

static int write_block(void) {
  if (!block_cut) {
    block_cut = 1;
    if (ftruncate(output_fd, 0) != 0) return -1;
  }
  size_t sent = 0;
  while (sent < block_fill) {
    ssize_t n = write(output_fd, block + sent, block_fill - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return -1;
    sent += (size_t)n;
  }
  block_fill = 0;
  return 0;
}

static int append(const unsigned char* bytes, size_t length) {
  while (length > 0) {
    if (block_fill == OUTPUT_BLOCK_SIZE && write_block() != 0) return -1;
    size_t taken = OUTPUT_BLOCK_SIZE - block_fill;
    if (taken > length) taken = length;
    memcpy(block + block_fill, bytes, taken);
    block_fill += taken;
    bytes += taken;
    length -= taken;
  }
  return 0;
}

static int read_record(int fd, unsigned n) {
  off_t position = (off_t)(n - 1) * RECORD_LENGTH;
  size_t got = 0;
  while (got < RECORD_LENGTH) {
    ssize_t r = pread(fd, record + got, RECORD_LENGTH - got, position + (off_t)got);
    if (r < 0 && errno == EINTR) continue;
    if (r < 0) return -1;
    if (r == 0) break;
    got += (size_t)r;
  }
  memset(record + got, 0, RECORD_LENGTH - got);
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: vortalix_baseline IN.DSK OUT.720\n");
    return 2;
  }
  int input_fd = open(argv[1], O_RDONLY | O_CLOEXEC);
  if (input_fd < 0) return fail(argv[1]);
  output_fd = open(argv[2], O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (output_fd < 0) return fail(argv[2]);

  if (read_record(input_fd, 1) != 0) return fail("read");
  if (append(record + HEADER_LENGTH, RECORD_LENGTH - HEADER_LENGTH) != 0) return fail("write");
  for (unsigned n = 2; n <= WHOLE_RECORD_COUNT; ++n) {
    if (read_record(input_fd, n) != 0) return fail("read");
    if (append(record, RECORD_LENGTH) != 0) return fail("write");
  }
  if (read_record(input_fd, WHOLE_RECORD_COUNT + 1) != 0) return fail("read");
  if (append(record, LAST_PIECE_LENGTH) != 0) return fail("write");
  if (write_block() != 0) return fail("write");
#ifndef BASELINE_WITHOUT_FLUSH
  /* A file system without a flush keeps nothing back. */
  if (fdatasync(output_fd) != 0 && errno != EINVAL && errno != ENOTSUP && errno != ENOSYS)
    return fail("flush");
#endif

  if (close(output_fd) != 0) return fail("close");
  close(input_fd);
  return 0;
}
