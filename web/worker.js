// The page's worker, after the module's own JavaScript (createVortalix):
// each run is a fresh instance of the module, whose exit ends it. What the
// run writes, sounds and makes is posted to the page as it happens.
'use strict';
let compiledModule = null;

function run(id, name, image) {
  const post = (message, transfer) => self.postMessage(Object.assign({ id }, message), transfer || []);
  createVortalix({
    arguments: [name],
    vortalixImage: image,
    instantiateWasm(imports, receive) {
      WebAssembly.instantiate(compiledModule, imports).then((instance) => receive(instance));
      return {};
    },
    vortalixConsole: (bytes) => post({ console: bytes }, [bytes.buffer]),
    vortalixErrorLine: (line) => post({ errorLine: line }),
    vortalixTone: (event) => post({ tone: event }),
    vortalixFile: (fileName, bytes) => post({ file: { name: fileName, bytes } }, [bytes.buffer]),
    onExit: (status) => post({ exit: status }),
    onAbort: (what) => post({ abort: String(what) }),
    print: () => {},
    printErr: () => {},
  });
}

self.onmessage = (event) => {
  const message = event.data;
  if (message.module) {
    WebAssembly.compile(message.module).then(
      (compiled) => {
        compiledModule = compiled;
        self.postMessage({ ready: true });
      },
      (error) => self.postMessage({ failed: String(error) }));
  } else if (message.run) {
    run(message.run, message.name, message.image);
  }
};
