/*
 * Converts a list of images by running the tool once for each one that qualifies, then writes a
 * summary and derives the exit status from the counts. convert_all reads the call, finds the tool
 * and, with an output directory, opens and locks it and makes a private folder in it before the
 * images are listed. BatchRun then takes the images in list order, and the verdict of each leads
 * either to a run of the tool or to a line that says why there is none. Without an output
 * directory the tool runs in the image's own folder; with one it runs in the private folder, and
 * the finished raw image is moved out of it.
 */
#include "batch/convert_all.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/batch_call.h"
#include "batch/image_list.h"
#include "driver/stderr_lines.h"
#include "failure/condition_text.h"
#include "platform/batch_host.h"
#include "run/size_constants.h"

namespace vortalix {

namespace {

constexpr std::string_view COMMAND = "vortalix-convert-all";
constexpr std::string_view USAGE =
    "usage: vortalix-convert-all [-o DIRECTORY] FILE-OR-DIRECTORY...";
// Also the exit status of a run refused before the first image, for want of the tool or of a
// usable output directory.
constexpr int WRONG_CALL = 2;

// A name as the tool's own line shows it: a byte that a terminal could act
// on is a visible escape.
std::string shown(std::string_view name) {
  // Room for four characters for each byte and eight more: a name of 10 bytes gets 48. The result
  // is copied into a string of its own before this buffer goes away.
  std::string room(name.size() * 4 + 8, '\0');
  return std::string(shown_name(name, room.data(), room.size()));
}

std::string grouped(std::uint64_t number) {
  const std::string digits = std::to_string(number);
  std::string text;
  for (std::size_t at = 0; at < digits.size(); ++at) {
    // A comma goes in where the digits still to come are a multiple of three: 737281 gets one
    // before index 3, as 6 - 3 = 3. The test for at > 0 keeps one from the front of a six-digit
    // number.
    if (at > 0 && (digits.size() - at) % 3 == 0) text += ',';
    text += digits[at];
  }
  return text;
}

std::string condition_words(HostCondition condition) {
  // A condition without a text of its own still has to fill the brackets of the caller's message.
  const std::string_view words = host_condition_text(condition);
  return words.empty() ? std::string("it cannot be read") : std::string(words);
}

// The way to convert a file anyway, quoted for the host's command lines
// where it needs it.
std::string anyway(std::string_view name, bool double_quotes) {
  // A name goes in bare only if every character is on the list below. The backslash is on it only
  // for hosts that quote with double quotes, since a POSIX shell would take a bare one as an
  // escape.
  bool plain = !name.empty() && !name.starts_with('-');
  for (const char c : name) {
    const bool word_character = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                (c >= '0' && c <= '9') || c == '.' || c == '/' || c == '_' ||
                                c == '-' || c == '+' || c == ',' || c == ':' || c == '@' ||
                                (double_quotes && c == '\\');
    plain = plain && word_character;
  }
  std::string text = "; to convert it anyway: vortalix ";
  if (plain) return text + shown(name);
  if (double_quotes) return shown(text + '"' + std::string(name) + '"');
  text += '\'';
  for (const char c : name) {
    // Single quotes in a shell cannot hold a single quote, so the quoting is closed, an escaped
    // quote added and the quoting opened again: it's.dsk becomes 'it'\''s.dsk'.
    if (c == '\'')
      text += "'\\''";
    else
      text += c;
  }
  return shown(text + '\'');
}

// The tool's line that tells how its run ended: its failure or stop line,
// else every line it wrote, joined.
std::string tool_line(std::string_view errors, bool failed) {
  std::vector<std::string_view> lines;
  while (!errors.empty()) {
    const std::size_t end = errors.find('\n');
    // Without a line feed, end is npos and substr takes all the rest, so an unfinished last line
    // counts too.
    std::string_view line = errors.substr(0, end);
    if (!line.empty()) lines.push_back(line);
    if (end == std::string_view::npos) break;
    errors.remove_prefix(end + 1);
  }
  // After a failure the first line with one of the two marks is enough. If there is none, or the
  // run only warned, all the lines are joined with "; ".
  if (failed)
    for (const std::string_view line : lines)
      if (line.find("(error ") != std::string_view::npos ||
          line.find("stopped by ") != std::string_view::npos)
        return shown(line);
  std::string joined;
  for (const std::string_view line : lines) {
    if (!joined.empty()) joined += "; ";
    joined += line;
  }
  return shown(joined);
}

// A conversion with a warning is in both converted and warned, so warned must not be added in when
// images are totalled. The other counts do not overlap.
struct Counts {
  std::size_t converted = 0;
  std::size_t warned = 0;
  std::size_t failed = 0;
  std::size_t not_converted = 0;
  std::size_t missing = 0;
};

// Holds references to the host and the list and, after write_into, pointers to the two folders, so
// all of them must outlive it. Whether output_ is set decides between the two ways to convert, so
// write_into has to come before run_all.
class BatchRun {
 public:
  BatchRun(BatchHost& host, ImageList& list, std::string tool)
      : host_(host), list_(list), tool_(std::move(tool)) {}

  // With -o: the output directory, locked, and the private folder in it.
  void write_into(Folder& output, std::string shown_output, Folder& private_folder) {
    output_ = &output;
    shown_output_ = std::move(shown_output);
    private_ = &private_folder;
    HostCondition ignored = HostCondition::none;
    output_listing_ = host_.entries(output, ignored);
    // Later raw images are put in with upper_bound, which needs a sorted listing.
    std::sort(output_listing_.begin(), output_listing_.end());
  }

  void run_all() {
    for (Image& image : list_.images) report(image);
  }

  [[nodiscard]] const Counts& counts() const { return counts_; }

 private:
  void line(const std::string& text) { host_.write_out(text + "\n"); }

  // The verdicts with a line of their own return from the switch; those that break out share the
  // "not converted" line and its count below.
  void report(Image& image) {
    const std::string name = shown(image.shown);
    switch (image.verdict) {
      case Verdict::convert:
        // Asked anew before each conversion. After a stop the remaining images are still gone
        // through, so each of these gets its line and is counted, and the others keep their own
        // reasons.
        if (host_.stop_signal() != 0) {
          line(name + ": not converted, the run was stopped");
          ++counts_.not_converted;
          return;
        }
        convert(image, name);
        return;
      case Verdict::missing:
        line(name + ": no such file or folder");
        ++counts_.missing;
        return;
      // Not counted, so a folder without images does not by itself make the exit status 1.
      case Verdict::no_images: line(name + ": no image (*.dsk) in it"); return;
      case Verdict::held_back: held_back(image); return;
      default: break;
    }
    line(name + ": not converted, " + why_not(image, host_.quotes_with_double_quotes()));
    ++counts_.not_converted;
  }

  // Gives the words that follow "not converted, ". The verdicts that report deals with itself fall
  // to the default and its empty text. The command to convert anyway is offered for a wrong size,
  // a raw image and a device only.
  static std::string why_not(const Image& image, bool double_quotes) {
    switch (image.verdict) {
      case Verdict::wrong_size:
        return "it is " + grouped(image.facts.size) + " bytes long, not the " +
               grouped(static_cast<std::uint64_t>(DSK_IMAGE_SIZE)) + " of a DSK image" +
               anyway(image.shown, double_quotes);
      case Verdict::raw_already:
        return "it is " + grouped(image.facts.size) + " bytes long: a raw image already" +
               anyway(image.shown, double_quotes);
      case Verdict::folder: return "it is a folder";
      case Verdict::device: return "it is a device" + anyway(image.shown, double_quotes);
      case Verdict::not_regular: return "it is not a regular file (a FIFO or a socket)";
      case Verdict::unreadable:
        return "it cannot be looked at (" + condition_words(image.facts.condition) + ")";
      case Verdict::blank_start:
        return "its name begins with a blank, which vortalix skips; rename it to convert it";
      case Verdict::carriage:
        return "vortalix reads its name only up to the carriage return in it; rename it to "
               "convert it";
      default: return {};
    }
  }

  void held_back(const Image& image) {
    // The list of indexes stands with one image of the group and covers the whole group, so this
    // one call writes the line for all of them.
    if (image.held_with.empty()) return;  // named with the first one
    std::string names;
    for (std::size_t i = 0; i < image.held_with.size(); ++i) {
      // Three images read "a, b and c", two read "a and b".
      if (i > 0) names += i + 1 == image.held_with.size() ? " and " : ", ";
      names += shown(list_.images[image.held_with[i]].shown);
    }
    const std::string where = output_ ? shown_output_ : image.shown_folder;
    line(names + ": not converted, " + (image.held_with.size() == 2 ? "both" : "all") +
         " would write " + shown(where + raw_spelling(image)));
    // The whole group is counted here, as its other images return at the top without counting.
    counts_.not_converted += image.held_with.size();
  }

  // The raw image's name as it will be on the disk: an existing entry of
  // that name ignoring case keeps its own spelling.
  std::string raw_spelling(const Image& image) {
    if (output_) {
      // With GAME.720 in the directory, an image whose raw image would be game.720 gives GAME.720.
      const std::string existing = entry_ignoring_case(output_listing_, image.raw_image);
      return existing.empty() ? image.raw_image : existing;
    }
    ImageFolder& folder = list_.folders[image.folder];
    // A folder is listed when its first raw image name is needed, and the listing is kept for the
    // images after it. convert_beside therefore has to add each new raw image itself.
    if (!folder.listed) {
      HostCondition ignored = HostCondition::none;
      folder.listing = host_.entries(*folder.folder, ignored);
      std::sort(folder.listing.begin(), folder.listing.end());
      folder.listed = true;
    }
    const std::string existing = entry_ignoring_case(folder.listing, image.raw_image);
    return existing.empty() ? image.raw_image : existing;
  }

  void convert(Image& image, const std::string& name) {
    const std::string raw = raw_spelling(image);
    if (output_)
      convert_into_output(image, name, raw);
    else
      convert_beside(image, name, raw);
  }

  // The tool writes straight into the image's folder, so an earlier raw image there is replaced by
  // the tool and not by a move.
  void convert_beside(Image& image, const std::string& name, const std::string& raw) {
    ImageFolder& folder = list_.folders[image.folder];
    // Has to be asked before the run: afterwards a raw image just made could not be told from an
    // earlier one.
    const bool existed = host_.facts_of(*folder.folder, raw, false).kind != EntryKind::missing;
    const ToolRun run = host_.run_tool(tool_, *folder.folder, image.entry);
    const std::string shown_raw = shown(image.shown_folder + raw);
    // ended_well has already written the line and counted the failure.
    if (!ended_well(run, name)) return;
    const EntryFacts made = host_.facts_of(*folder.folder, raw, true);
    // A good exit status is not enough; the file must also be there with the full size.
    if (!is_raw_image(made)) {
      no_raw_image(name, shown_raw);
      return;
    }
    // Put in at its sorted place, so that the folder need not be listed again.
    if (!existed)
      folder.listing.insert(std::upper_bound(folder.listing.begin(), folder.listing.end(), raw),
                            raw);
    converted(run, name, shown_raw, existed);
  }

  // Checks what stands under the raw image's name, places the image in the private folder, runs
  // the tool there and moves the result out. A run that fails half way thus leaves its part in the
  // private folder and an earlier raw image as it was.
  void convert_into_output(Image& image, const std::string& name, const std::string& raw) {
    const std::string shown_raw = shown(shown_output_ + raw);
    const EntryFacts earlier = host_.facts_of(*output_, raw, false);
    // Both refusals come before anything is placed, which is what lets their messages say that
    // nothing was written.
    if (earlier.kind != EntryKind::missing && earlier.kind != EntryKind::regular) {
      fail(name, shown_raw +
                     " is there and is no raw image of an earlier run (a folder, a "
                     "link or a device): nothing written");
      return;
    }
    if (earlier.kind == EntryKind::regular && earlier.read_only) {
      fail(name, shown_raw + " is marked read-only: nothing written");
      return;
    }
    HostCondition why = HostCondition::none;
    if (host_.place(*list_.folders[image.folder].folder, image.entry, image.facts, *private_,
                    why) == Placed::failed) {
      fail(name, "it could not be put in " + shown(shown_output_) + " for its conversion (" +
                     condition_words(why) + "): nothing written");
      return;
    }
    const ToolRun run = host_.run_tool(tool_, *private_, image.entry);
    if (ended_well(run, name, shown(shown_output_))) {
      // In the private folder the raw image is looked for under image.raw_image; the spelling in
      // raw, which may come from an existing entry, is for the output directory only.
      if (!is_raw_image(host_.facts_of(*private_, image.raw_image, false))) {
        no_raw_image(name, shown_raw);
      } else {
        // Anything but a regular file or a free name was refused above, so the move replaces an
        // earlier raw image or nothing.
        const bool replace = earlier.kind == EntryKind::regular;
        const HostCondition moved = host_.move(*private_, image.raw_image, *output_, raw, replace);
        if (moved != HostCondition::none) {
          fail(name, "its raw image could not be moved into " + shown(shown_output_) + " (" +
                         condition_words(moved) + "): nothing written");
        } else {
          if (!replace)
            output_listing_.insert(
                std::upper_bound(output_listing_.begin(), output_listing_.end(), raw), raw);
          converted(run, name, shown_raw, replace);
        }
      }
    }
    // Reached after a failed run or move as well as after a good one, so that no leftover raw
    // image can be taken for the result of the next image.
    clear_private_folder();
  }

  void clear_private_folder() {
    HostCondition ignored = HostCondition::none;
    for (const std::string& entry : host_.entries(*private_, ignored))
      host_.remove(*private_, entry);
  }

  static bool is_raw_image(const EntryFacts& facts) {
    return facts.kind == EntryKind::regular &&
           facts.size == static_cast<std::uint64_t>(RAW_IMAGE_SIZE);
  }

  // output_shown: with -o, the output directory, where the private folder
  // goes with whatever part of a raw image the tool had written.
  bool ended_well(const ToolRun& run, const std::string& name,
                  const std::string& output_shown = {}) {
    if (!run.started) {
      fail(name, "vortalix could not be started (" + condition_words(run.condition) + ")");
      return false;
    }
    // Status 1 means converted with a warning, which converted adds to the line. Other values are
    // failures, told in the tool's own words if it wrote any.
    if (run.status == 0 || run.status == 1) return true;
    const std::string said = tool_line(run.standard_error, true);
    std::string why =
        said.empty() ? "vortalix ended with exit status " + std::to_string(run.status) : said;
    // The tool names a partial raw image, but with an output directory that part lies in the
    // private folder. convert_into_output clears it as soon as this returns, so the line says that
    // nothing is left.
    if (!output_shown.empty() && said.find("; it holds ") != std::string::npos)
      why += "; that part was removed, no partial raw image was left in " + output_shown;
    fail(name, why);
    return false;
  }

  void no_raw_image(const std::string& name, const std::string& shown_raw) {
    fail(name, "vortalix ended well but " + shown_raw + " is not there with " +
                   grouped(static_cast<std::uint64_t>(RAW_IMAGE_SIZE)) + " bytes");
  }

  // Writes the line and counts, so a caller only has to return and must call it once at most for
  // an image.
  void fail(const std::string& name, const std::string& why) {
    line(name + ": failed: " + why);
    ++counts_.failed;
  }

  void converted(const ToolRun& run, const std::string& name, const std::string& shown_raw,
                 bool replaced) {
    std::string text = name + " -> " + shown_raw;
    if (replaced) text += ", replacing the raw image of an earlier run";
    if (run.status == 1) {
      text += ", with a warning: " + tool_line(run.standard_error, false);
      ++counts_.warned;
    }
    line(text);
    ++counts_.converted;
  }

  BatchHost& host_;
  ImageList& list_;
  std::string tool_;
  // Both pointers are null without an output directory and are set together by write_into, which
  // does not take ownership.
  Folder* output_ = nullptr;
  Folder* private_ = nullptr;
  std::string shown_output_;
  // Sorted, and kept up to date as raw images are moved in; it is read from the host only once.
  std::vector<std::string> output_listing_;
  Counts counts_;
};

int wrong_call(BatchHost& host, const std::string& why) {
  host.write_error(std::string(COMMAND) + ": " + why + "\n" + std::string(USAGE) + "\n");
  return WRONG_CALL;
}

// Unlike wrong_call it leaves out the usage, since the call itself was well formed.
int refused(BatchHost& host, const std::string& why) {
  host.write_error(std::string(COMMAND) + ": " + why + "\n");
  return WRONG_CALL;
}

// Three conversions, one with a warning, and one image left out give "3 converted (1 with a
// warning), 0 failed, 1 not converted: exit status 1, not every image was converted". A stop takes
// the place of that last reason.
std::string summary_of(const Counts& counts, int status, int stop, BatchHost& host) {
  std::string text = std::to_string(counts.converted) + " converted";
  if (counts.warned > 0) text += " (" + std::to_string(counts.warned) + " with a warning)";
  text += ", " + std::to_string(counts.failed) + " failed, " +
          std::to_string(counts.not_converted) + " not converted";
  if (counts.missing > 0) text += ", " + std::to_string(counts.missing) + " not found";
  if (stop != 0)
    return text + ": exit status " + std::to_string(status) + ", stopped by " +
           std::string(host.signal_name(stop));
  if (status == 0) return text;
  // With a status other than 0 and none of these three counts, a warning is the only reason left.
  if (counts.failed + counts.not_converted + counts.missing == 0)
    return text + ": exit status 1, converted with a warning";
  return text + ": exit status 1, not every image was converted";
}

}  // namespace

int convert_all(BatchHost& host) {
  const BatchCall call = read_batch_call(host.arguments());
  // Help comes before the error check: "--help --bad" prints the usage and returns 0, while "--bad
  // --help" is a wrong call, as reading ends at the first error.
  if (call.help) {
    host.write_out(std::string(USAGE) + "\n");
    return 0;
  }
  if (!call.wrong.empty()) return wrong_call(host, call.wrong);

  const std::string tool = host.tool();
  if (tool.empty())
    return refused(host,
                   "no vortalix found beside this command or on the search path (install "
                   "vortalix, or name it in VORTALIX)");

  // Declared out here because the run keeps plain pointers to both folders until the end.
  std::unique_ptr<Folder> output;
  std::unique_ptr<Folder> private_folder;
  std::string private_name;
  std::string shown_output;
  if (call.output_directory) {
    const std::string& directory = *call.output_directory;
    HostCondition why = HostCondition::none;
    output = host.open_folder(directory, why);
    if (!output)
      return refused(host, shown(directory) + ": cannot be opened as a directory (" +
                               condition_words(why) + ")");
    // Locked before the private folder is made, so a second run on the same directory is turned
    // away before it writes there.
    if (const HostCondition held = host.lock(*output); held == HostCondition::lock_violation)
      return refused(host, shown(directory) +
                               ": another vortalix-convert-all is writing into it; try again "
                               "when it has ended");
    else if (held != HostCondition::none)
      return refused(host, shown(directory) + ": cannot be locked (" + condition_words(held) + ")");
    private_folder = host.make_private_folder(*output, private_name, why);
    if (!private_folder)
      return refused(host,
                     shown(directory) + ": cannot write in it (" + condition_words(why) + ")");
    shown_output = shown_folder_of(directory, host.separators());
  }

  ImageList list = list_images(host, call.names, static_cast<bool>(output));
  BatchRun run(host, list, tool);
  if (output) run.write_into(*output, shown_output, *private_folder);
  run.run_all();
  // Has to follow run_all, which converts in this folder. A stop does not skip it, since run_all
  // still goes through to the end of the list.
  if (output) host.remove_private_folder(*output, private_name, *private_folder);

  const Counts& counts = run.counts();
  // Read once, so that the status and the summary agree. A stop outweighs every other result, even
  // if it came after the last image: signal 2 gives 130.
  const int stop = host.stop_signal();
  int status = 0;
  if (stop != 0)
    status = 128 + stop;
  else if (counts.warned + counts.failed + counts.not_converted + counts.missing > 0)
    status = 1;
  host.write_out(summary_of(counts, status, stop, host) + "\n");
  return status;
}

}  // namespace vortalix
