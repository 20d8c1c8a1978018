#!/usr/bin/python3
"""The conversion in the page against the native tool's run, side by side
on this machine: examples/SAMPLE.DSK, the median of RUNS each.

  page     vortalix.html in headless chromium: from the image's bytes in the
           page's memory to the raw image's bytes back in the page (a fresh
           instance of the module in the page's worker, the run, its exit)
  native   the tool's whole process, from its start to its exit, in a
           folder holding the image

Usage: bench/web.py PAGE NATIVE_TOOL [RUNS]   (default 20 runs, after 3
untimed ones). The aim: the page within 2 times the native run. Needs
chromium, chromium-driver and python3-selenium."""
import base64
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "web" / "tests"))
import headless_chromium  # noqa: E402


SOURCE_DIR = Path(__file__).resolve().parents[1]
SAMPLE = SOURCE_DIR / "examples" / "SAMPLE.DSK"
WARMUP = 3
TARGET = 2.0


def native_times(tool, runs):
    folder = Path(tempfile.mkdtemp(prefix="vortalix-bench-"))
    try:
        shutil.copy(SAMPLE, folder / "SAMPLE.DSK")
        times = []
        for run in range(WARMUP + runs):
            started = time.perf_counter()
            subprocess.run([str(tool), "SAMPLE.DSK"], cwd=folder, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, check=True)
            if run >= WARMUP:
                times.append(time.perf_counter() - started)
        return times
    finally:
        shutil.rmtree(folder)


def page_times(page, runs):
    driver, profile = headless_chromium.start()
    try:
        driver.set_script_timeout(120)
        driver.get(page.resolve().as_uri())
        return driver.execute_async_script("""
            const [imageBase64, warmup, runs, done] = arguments;
            const image = Uint8Array.from(atob(imageBase64), (c) => c.charCodeAt(0));
            (async () => {
              const times = [];
              for (let run = 0; run < warmup + runs; run += 1) {
                const started = performance.now();
                const result = await window.vortalixConvert('SAMPLE.DSK', image);
                const ended = performance.now();
                if (result.status !== 0 || result.files[0].bytes.length !== 737280)
                  throw new Error('the run failed: ' + JSON.stringify(result.status));
                if (run >= warmup) times.push((ended - started) / 1000);
              }
              return times;
            })().then(done, (error) => done(String(error)));""",
            base64.b64encode(SAMPLE.read_bytes()).decode("ascii"), WARMUP, runs)
    finally:
        driver.quit()
        shutil.rmtree(profile, ignore_errors=True)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    page, tool = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    runs = int(sys.argv[3]) if len(sys.argv) > 3 else 20
    native = statistics.median(native_times(tool, runs))
    in_page = page_times(page, runs)
    if isinstance(in_page, str):
        sys.exit("web.py: " + in_page)
    in_page = statistics.median(in_page)
    print("%-8s %10s" % ("", "median"))
    print("%-8s %8.2f ms" % ("page", in_page * 1000))
    print("%-8s %8.2f ms" % ("native", native * 1000))
    ratio = in_page / native
    print("page / native: %.2f (aim: within %.1f)%s" % (ratio, TARGET, "" if ratio <= TARGET else ", missed"))


if __name__ == "__main__":
    main()
