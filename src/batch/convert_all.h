// vortalix-convert-all: converts the DSK images of the files and folders
// given, each by a run of the tool in the image's own folder (or in a
// private folder inside the output directory), and reports each image on a
// line of its own.
#pragma once

namespace vortalix {

class BatchHost;

// The exit status: 0 when every image converted without a warning; 1 when
// one did not, or with a warning; 2 when nothing was started; 128 + N after
// signal N.
int convert_all(BatchHost& host);

}  // namespace vortalix
