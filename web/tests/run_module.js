// One run of the module under node, as the page's worker runs it: the image
// (a file of this machine) under the name given, the console's bytes to
// standard output, the lines of standard error to standard error, each file
// the run made into the directory given, and the run's status as this
// process's own.
//
// Usage: node run_module.js MODULE.js IMAGE NAME OUTPUT_DIR
'use strict';
const fs = require('fs');
const path = require('path');

const [moduleFile, imageFile, name, outputDir] = process.argv.slice(2);
const createVortalix = require(path.resolve(moduleFile));
createVortalix({
  arguments: name === undefined ? [] : [name],
  vortalixImage: imageFile ? new Uint8Array(fs.readFileSync(imageFile)) : new Uint8Array(0),
  vortalixConsole: (bytes) => fs.writeSync(1, bytes),
  vortalixErrorLine: (line) => fs.writeSync(2, line + '\n'),
  vortalixTone: (event) => fs.writeSync(2, 'tone: ' + JSON.stringify(event) + '\n'),
  vortalixFile: (fileName, bytes) => fs.writeFileSync(path.join(outputDir, fileName), bytes),
});
