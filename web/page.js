// The page: the images that the user chooses or drops, each converted by
// one run of the tool in the worker, one after the other, in a console box
// of its own with the lines of standard error and the exit status below
// it, and the raw image as a download after a status of 0 or 1.
'use strict';
(() => {
  const MODULE_BASE64 = "@MODULE_BASE64@";
  const WORKER_SOURCE = "@WORKER_SOURCE@";

  const runsSection = document.getElementById('runs');
  const chooser = document.getElementById('chooser');
  const dropZone = document.getElementById('drop-zone');

  // --- The alert tone ---------------------------------------------------
  // Made or resumed on the user's choice or drop, as browsers require. The
  // record of each tone is for the page's tests.
  let audio = null;
  const toneLog = [];
  window.vortalixToneLog = toneLog;
  let toneSteps = [];
  let sounding = null;

  function wakeAudio() {
    try {
      if (!audio) audio = new AudioContext();
      if (audio.state === 'suspended') audio.resume().catch(() => {});
    } catch (error) {
      audio = null;
    }
  }

  function startTone() {
    const steps = toneSteps;
    stopTone();
    if (!audio || steps.length === 0) return;
    const oscillator = audio.createOscillator();
    const gain = audio.createGain();
    oscillator.type = 'square';
    const start = audio.currentTime;
    let at = start;
    let end = start;
    let frequency = 0;
    gain.gain.setValueAtTime(0, start);
    for (const step of steps) {
      if (step.frequency) {
        if (!frequency) oscillator.frequency.value = step.frequency;
        frequency = frequency || step.frequency;
        oscillator.frequency.setValueAtTime(step.frequency, at);
        gain.gain.setValueAtTime(0.2, at);
        end = at + step.seconds;
      } else {
        gain.gain.setValueAtTime(0, at);
      }
      at += step.seconds;
    }
    oscillator.connect(gain).connect(audio.destination);
    oscillator.start(start);
    oscillator.stop(end);
    const record = {
      type: oscillator.type, frequency: oscillator.frequency.value, start, stop: end, stoppedAt: null,
    };
    toneLog.push(record);
    sounding = { oscillator, record };
  }

  // Cut off at once: by the run's silence, or by its end.
  function stopTone() {
    toneSteps = [];
    if (!sounding) return;
    const now = audio.currentTime;
    sounding.oscillator.stop(now);
    sounding.record.stoppedAt = now;
    sounding = null;
  }

  function onTone(event) {
    if (event.step) toneSteps.push(event.step);
    else if (event.scheduled) startTone();
    else if (event.silence) stopTone();
  }

  // --- The worker -------------------------------------------------------
  const worker = new Worker(URL.createObjectURL(new Blob([WORKER_SOURCE], { type: 'text/javascript' })));
  const moduleBytes = Uint8Array.from(atob(MODULE_BASE64), (c) => c.charCodeAt(0));
  let workerReady;
  const ready = new Promise((resolve, reject) => {
    workerReady = { resolve, reject };
  });
  let current = null;
  worker.onmessage = (event) => {
    const message = event.data;
    if (message.ready) return workerReady.resolve();
    if (message.failed) return workerReady.reject(new Error(message.failed));
    if (current && message.id === current.id) current.take(message);
  };
  worker.onerror = (event) => {
    const error = new Error(event.message || 'the worker failed');
    workerReady.reject(error);
    if (current) current.fail(error);
  };
  worker.postMessage({ module: moduleBytes });

  let nextId = 1;
  // One run of the tool on the image's bytes under its name. The handlers
  // see what the run writes as it writes it; the promise gives its end.
  function convert(name, image, handlers = {}) {
    return ready.then(() => new Promise((resolve) => {
      const id = nextId++;
      const result = { status: null, files: [], errorLines: [], aborted: null };
      const finish = () => {
        current = null;
        stopTone();
        resolve(result);
      };
      current = {
        id,
        take(message) {
          if (message.console) handlers.console && handlers.console(message.console);
          else if (message.errorLine !== undefined) {
            result.errorLines.push(message.errorLine);
            handlers.errorLine && handlers.errorLine(message.errorLine);
          } else if (message.tone) onTone(message.tone);
          else if (message.file) result.files.push(message.file);
          else if (message.exit !== undefined) {
            result.status = message.exit;
            finish();
          } else if (message.abort !== undefined) {
            result.aborted = message.abort;
            finish();
          }
        },
        fail(error) {
          result.aborted = String(error);
          finish();
        },
      };
      worker.postMessage({ run: id, name, image });
    }));
  }
  window.vortalixConvert = convert;

  // --- The runs on the page ---------------------------------------------
  function statusText(result) {
    if (result.aborted !== null) return 'The run was cut short: ' + result.aborted + '.';
    if (result.status === 0) return 'Exit status 0: converted.';
    if (result.status === 1) return 'Exit status 1: converted, with the warning above.';
    return 'Exit status ' + result.status + ': error ' + result.status + ', nothing to download.';
  }

  function element(tag, className, text) {
    const made = document.createElement(tag);
    if (className) made.className = className;
    if (text !== undefined) made.textContent = text;
    return made;
  }

  async function runOne(file) {
    const box = element('article', 'run');
    box.setAttribute('aria-label', file.name);
    box.append(element('h3', '', file.name));
    const screenView = element('pre', 'screen');
    screenView.setAttribute('aria-label', 'Console');
    const errors = element('pre', 'errors');
    errors.setAttribute('aria-label', 'Standard error');
    const status = element('p', 'status', 'Converting\u2026');
    status.setAttribute('role', 'status');
    box.append(screenView, errors, status);
    runsSection.append(box);

    const screen = new ConsoleScreen();
    screenView.textContent = screen.text();
    let image;
    try {
      image = new Uint8Array(await file.arrayBuffer());
    } catch (error) {
      status.textContent = 'The file could not be read: ' + error.message;
      box.dataset.status = 'unread';
      return;
    }
    const result = await convert(file.name, image, {
      console(bytes) {
        screen.write(bytes);
        screenView.textContent = screen.text();
      },
      errorLine(line) {
        errors.textContent += line + '\n';
      },
    });
    status.textContent = statusText(result);
    const offered = result.aborted === null && (result.status === 0 || result.status === 1);
    if (offered) {
      for (const made of result.files) {
        const link = element('a', 'download', 'Download ' + made.name);
        link.href = URL.createObjectURL(new Blob([made.bytes], { type: 'application/octet-stream' }));
        link.download = made.name;
        const line = element('p');
        line.append(link, ' (' + made.bytes.length.toLocaleString('en') + ' bytes)');
        box.append(line);
      }
    }
    box.dataset.status = result.aborted === null ? String(result.status) : 'aborted';
  }

  let queue = Promise.resolve();
  let waiting = 0;
  function convertAll(files) {
    wakeAudio();
    for (const file of files) {
      waiting += 1;
      document.body.dataset.busy = 'true';
      queue = queue.then(() => runOne(file)).catch(() => {}).then(() => {
        waiting -= 1;
        if (waiting === 0) document.body.dataset.busy = 'false';
      });
    }
  }

  chooser.addEventListener('change', () => {
    convertAll(Array.from(chooser.files));
    chooser.value = '';
  });
  dropZone.addEventListener('dragover', (event) => {
    event.preventDefault();
    dropZone.classList.add('over');
  });
  dropZone.addEventListener('dragleave', () => dropZone.classList.remove('over'));
  dropZone.addEventListener('drop', (event) => {
    event.preventDefault();
    dropZone.classList.remove('over');
    convertAll(Array.from(event.dataTransfer.files));
  });
  document.body.dataset.busy = 'false';
})();
