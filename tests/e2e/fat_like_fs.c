// A FUSE file system for the end-to-end tests that answers lookups the way
// a FAT volume (vfat) does: it passes a backing directory through, and it
// also answers each entry whose name is not a DOS name by an 8.3 short name
// of its own, ignoring case. Its short names are numbered in the reverse
// byte order of the names that share a base and extension, so that they
// differ from the aliases the tool works out (which follow byte order):
// beside "Monkey Island (1990).dsk", "Monkey Island 2 (1991).dsk" is
// MONKEY~1.DSK here. The listing shows the long names only, as vfat's does,
// and a short name has the inode number of its entry.
//
// With --no-stable-inodes first, the volume does not pass the backing
// files' inode numbers through (libfuse's own default): it numbers each
// name it is asked for itself, so two hard links of one file show two
// inode numbers, as on some network and FUSE file systems.
//
//   fat_like_fs [--no-stable-inodes] BACKING MOUNTPOINT [FUSE options]
#define FUSE_USE_VERSION 31
#define _GNU_SOURCE

#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <fuse.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char backing[PATH_MAX];
static int stable_inodes = 1;

static int is_short_name_character(unsigned char c) {
  return c > 0x20 && c < 0x7f && strchr("\"*+,./:;<=>?[\\]|", c) == NULL;
}

// 1 to 8 characters, then optionally a dot and 1 to 3: the entry is its
// own short name, and gets no other.
static int is_dos_name(const char* name) {
  const char* dot = strchr(name, '.');
  size_t base = dot ? (size_t)(dot - name) : strlen(name);
  size_t extension = dot ? strlen(dot + 1) : 0;
  if (base < 1 || base > 8 || extension > 3 || (dot && extension == 0)) return 0;
  for (const char* p = name; *p; ++p)
    if (p != dot && !is_short_name_character((unsigned char)*p)) return 0;
  return 1;
}

// "MONKEY" and "DSK" for "Monkey Island (1990).dsk": blanks and leading
// dots dropped, the last dot starts the extension, other characters that a
// short name cannot hold become "_".
static void short_basis(const char* name, char base[7], char extension[4]) {
  while (*name == '.') ++name;
  const char* last_dot = strrchr(name, '.');
  size_t b = 0, e = 0;
  for (const char* p = name; *p; ++p) {
    unsigned char c = (unsigned char)*p;
    if (c == ' ' || (c == '.' && p != last_dot)) continue;
    if (p == last_dot) continue;
    char shown = is_short_name_character(c) ? (char)toupper(c) : '_';
    if (last_dot && p > last_dot) {
      if (e < 3) extension[e++] = shown;
    } else if (b < 6) {
      base[b++] = shown;
    }
  }
  if (b == 0) base[b++] = '_';
  base[b] = '\0';
  extension[e] = '\0';
}

static int descending(const void* a, const void* b) {
  return strcmp(*(char* const*)b, *(char* const*)a);
}

// The entry of directory dir whose short name is wanted (ignoring case),
// copied into found; 0 when there is none.
static int find_short_name(const char* dir, const char* wanted, char found[NAME_MAX + 1]) {
  DIR* d = opendir(dir);
  if (d == NULL) return 0;
  char** names = NULL;
  size_t count = 0;
  for (struct dirent* entry; (entry = readdir(d)) != NULL;) {
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    if (is_dos_name(entry->d_name)) continue;
    char** more = realloc(names, (count + 1) * sizeof *names);
    if (more == NULL) break;
    names = more;
    names[count++] = strdup(entry->d_name);
  }
  closedir(d);
  if (count > 0) qsort(names, count, sizeof *names, descending);
  int result = 0;
  for (size_t i = 0; i < count && !result; ++i) {
    char base[7], extension[4], other_base[7], other_extension[4];
    short_basis(names[i], base, extension);
    unsigned number = 1;
    for (size_t j = 0; j < i; ++j) {
      short_basis(names[j], other_base, other_extension);
      if (strcmp(base, other_base) == 0 && strcmp(extension, other_extension) == 0) ++number;
    }
    int digits = snprintf(NULL, 0, "%u", number);
    char short_name[16];
    snprintf(short_name, sizeof short_name, "%.*s~%u%s%s", 7 - digits, base, number,
             extension[0] ? "." : "", extension);
    if (strcasecmp(short_name, wanted) == 0) {
      snprintf(found, NAME_MAX + 1, "%s", names[i]);
      result = 1;
    }
  }
  for (size_t i = 0; i < count; ++i) free(names[i]);
  free(names);
  return result;
}

// The backing path of a path on the volume: each component by its own name
// where an entry has it, else by the entry whose short name it is. A
// component that names nothing is kept (a file about to be created).
static int real_path(const char* path, char out[PATH_MAX]) {
  size_t length = (size_t)snprintf(out, PATH_MAX, "%s", backing);
  while (*path == '/') ++path;
  while (*path) {
    const char* end = strchrnul(path, '/');
    char component[NAME_MAX + 1], found[NAME_MAX + 1];
    if ((size_t)(end - path) > NAME_MAX) return -ENAMETOOLONG;
    memcpy(component, path, (size_t)(end - path));
    component[end - path] = '\0';
    struct stat st;
    char candidate[PATH_MAX];
    if (snprintf(candidate, PATH_MAX, "%s/%s", out, component) >= PATH_MAX) return -ENAMETOOLONG;
    const char* name = component;
    if (lstat(candidate, &st) != 0 && find_short_name(out, component, found)) name = found;
    int added = snprintf(out + length, PATH_MAX - length, "/%s", name);
    if (added < 0 || (size_t)added >= PATH_MAX - length) return -ENAMETOOLONG;
    length += (size_t)added;
    path = end;
    while (*path == '/') ++path;
  }
  return 0;
}

#define REAL_PATH(var, path)             \
  char var[PATH_MAX];                    \
  do {                                   \
    int failed = real_path((path), var); \
    if (failed) return failed;           \
  } while (0)

static void* fat_init(struct fuse_conn_info* connection, struct fuse_config* config) {
  (void)connection;
  config->use_ino = stable_inodes;
  // Every lookup comes here: a file added can renumber the short names.
  config->entry_timeout = 0;
  config->negative_timeout = 0;
  config->attr_timeout = 0;
  // No .fuse_hidden files in the listing when an open file is removed.
  config->hard_remove = 1;
  return NULL;
}

static int fat_getattr(const char* path, struct stat* st, struct fuse_file_info* fi) {
  if (fi != NULL) return fstat((int)fi->fh, st) == 0 ? 0 : -errno;
  REAL_PATH(real, path);
  return lstat(real, st) == 0 ? 0 : -errno;
}

static int fat_readdir(const char* path, void* buffer, fuse_fill_dir_t fill, off_t offset,
                       struct fuse_file_info* fi, enum fuse_readdir_flags flags) {
  (void)offset, (void)fi, (void)flags;
  REAL_PATH(real, path);
  DIR* d = opendir(real);
  if (d == NULL) return -errno;
  for (struct dirent* entry; (entry = readdir(d)) != NULL;) {
    struct stat st = {.st_ino = entry->d_ino, .st_mode = (mode_t)(DTTOIF(entry->d_type))};
    if (fill(buffer, entry->d_name, &st, 0, 0)) break;
  }
  closedir(d);
  return 0;
}

static int fat_open(const char* path, struct fuse_file_info* fi) {
  REAL_PATH(real, path);
  int fd = open(real, fi->flags);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}

static int fat_create(const char* path, mode_t mode, struct fuse_file_info* fi) {
  REAL_PATH(real, path);
  int fd = open(real, fi->flags | O_CREAT, mode);
  if (fd < 0) return -errno;
  fi->fh = (uint64_t)fd;
  return 0;
}

static int fat_read(const char* path, char* buffer, size_t size, off_t offset,
                    struct fuse_file_info* fi) {
  (void)path;
  ssize_t done = pread((int)fi->fh, buffer, size, offset);
  return done < 0 ? -errno : (int)done;
}

static int fat_write(const char* path, const char* buffer, size_t size, off_t offset,
                     struct fuse_file_info* fi) {
  (void)path;
  ssize_t done = pwrite((int)fi->fh, buffer, size, offset);
  return done < 0 ? -errno : (int)done;
}

static int fat_truncate(const char* path, off_t size, struct fuse_file_info* fi) {
  if (fi != NULL) return ftruncate((int)fi->fh, size) == 0 ? 0 : -errno;
  REAL_PATH(real, path);
  return truncate(real, size) == 0 ? 0 : -errno;
}

static int fat_fsync(const char* path, int datasync, struct fuse_file_info* fi) {
  (void)path;
  int done = datasync ? fdatasync((int)fi->fh) : fsync((int)fi->fh);
  return done == 0 ? 0 : -errno;
}

static int fat_release(const char* path, struct fuse_file_info* fi) {
  (void)path;
  close((int)fi->fh);
  return 0;
}

static int fat_unlink(const char* path) {
  REAL_PATH(real, path);
  return unlink(real) == 0 ? 0 : -errno;
}

static int fat_mkdir(const char* path, mode_t mode) {
  REAL_PATH(real, path);
  return mkdir(real, mode) == 0 ? 0 : -errno;
}

static int fat_rmdir(const char* path) {
  REAL_PATH(real, path);
  return rmdir(real) == 0 ? 0 : -errno;
}

static int fat_rename(const char* from, const char* to, unsigned int flags) {
  REAL_PATH(real_from, from);
  REAL_PATH(real_to, to);
  return renameat2(AT_FDCWD, real_from, AT_FDCWD, real_to, flags) == 0 ? 0 : -errno;
}

static int fat_chmod(const char* path, mode_t mode, struct fuse_file_info* fi) {
  if (fi != NULL) return fchmod((int)fi->fh, mode) == 0 ? 0 : -errno;
  REAL_PATH(real, path);
  return chmod(real, mode) == 0 ? 0 : -errno;
}

static int fat_utimens(const char* path, const struct timespec times[2],
                       struct fuse_file_info* fi) {
  if (fi != NULL) return futimens((int)fi->fh, times) == 0 ? 0 : -errno;
  REAL_PATH(real, path);
  return utimensat(AT_FDCWD, real, times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : -errno;
}

static const struct fuse_operations operations = {
    .init = fat_init,
    .getattr = fat_getattr,
    .readdir = fat_readdir,
    .open = fat_open,
    .create = fat_create,
    .read = fat_read,
    .write = fat_write,
    .truncate = fat_truncate,
    .fsync = fat_fsync,
    .release = fat_release,
    .unlink = fat_unlink,
    .mkdir = fat_mkdir,
    .rmdir = fat_rmdir,
    .rename = fat_rename,
    .chmod = fat_chmod,
    .utimens = fat_utimens,
};

int main(int argc, char* argv[]) {
  if (argc > 1 && strcmp(argv[1], "--no-stable-inodes") == 0) {
    stable_inodes = 0;
    argv[1] = argv[0];
    --argc;
    ++argv;
  }
  if (argc < 3 || realpath(argv[1], backing) == NULL) {
    fprintf(stderr, "usage: %s [--no-stable-inodes] BACKING MOUNTPOINT [FUSE options]\n", argv[0]);
    return 2;
  }
  argv[1] = argv[0];
  return fuse_main(argc - 1, argv + 1, &operations, NULL);
}
