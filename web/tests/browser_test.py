#!/usr/bin/python3
"""vortalix.html in headless chromium, opened from file://, driven through
its file input as a user would: the conversions, their screens, statuses,
lines of standard error and downloads; the tone; the keyboard; and that the
page makes no network request.

Usage: browser_test.py PAGE NATIVE_TOOL   (python3 -m unittest options after
them). NATIVE_TOOL is the tool built for this machine from the same
sources: where the host does not change what a run does, the page's run
ends as the native run does in a folder holding the same image.
VORTALIX_WEB_SCREENSHOTS, when set, names a folder for a screenshot after a
conversion and after a failure."""
import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

import headless_chromium

from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

SOURCE_DIR = Path(__file__).resolve().parents[2]
SAMPLE_DSK = SOURCE_DIR / "examples" / "SAMPLE.DSK"
SAMPLE_IMG = SOURCE_DIR / "examples" / "SAMPLE.IMG"
PAGE = NATIVE_TOOL = None

# What the native tool leaves on an 80x25 terminal after converting the
# sample: the banner, the percentage redrawn in place, the completion line.
SAMPLE_SCREEN = [
    "",
    "Vortalix v1.3",
    "Utilidad de conversión de imagenes DSK (Brelkin) a 720 (Raw File)",
    "Convierte imagenes de disquete DSK en imagenes raw de 720 KB",
    "",
    " 100 %",
    "",
    "Hecho =8-)",
] + [""] * 17
# The progress row after each write of its redraws (after pieces 2 to 30):
# the number with its blanks over the row as it was, then "%".
PROGRESS_ROWS = [" 6", " 6 %", " 10", " 10 %"] + [
    " %d %%" % percent for percent in
    [13, 16, 20, 23, 27, 30, 33, 37, 40, 44, 47, 50, 54, 57, 61, 64, 67, 71, 74, 77, 81, 84, 88,
     91, 94, 98]] + [" 100", " 100 %"]
# The failure of a name the rules refuse: the banner, then the message.
REFUSED_SCREEN = SAMPLE_SCREEN[:5] + ["Nombre de archivo incorrecto"] + [""] * 19

# The alert tone: 31 ticks of the 1,193,180 Hz clock's 2048 periods.
TONE_SECONDS = 31 * 2048 / 1193180
WAIT_SECONDS = 60


def chromium():
    return headless_chromium.start(performance_log=True)


class PageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.driver, cls.profile = chromium()
        cls.driver.set_window_size(1000, 900)

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        shutil.rmtree(cls.profile, ignore_errors=True)

    def setUp(self):
        self.folder = Path(tempfile.mkdtemp(prefix="vortalix-web-test-"))
        self.downloads = self.folder / "downloads"
        self.downloads.mkdir()
        self.driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                                    {"behavior": "allow", "downloadPath": str(self.downloads)})
        self.driver.get(PAGE.as_uri())
        self.driver.get_log("performance")  # what came before this page's load

    def tearDown(self):
        shutil.rmtree(self.folder, ignore_errors=True)

    # --- helpers ---------------------------------------------------------
    def image(self, name, data):
        path = self.folder / "images" / name
        path.parent.mkdir(exist_ok=True)
        path.write_bytes(data)
        return path

    def choose(self, *paths):
        chooser = self.driver.find_element(By.ID, "chooser")
        chooser.send_keys("\n".join(str(path) for path in paths))
        return self.finished_runs(len(paths))

    def finished_runs(self, count):
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            runs = self.driver.execute_script("""
                return Array.from(document.querySelectorAll('article.run')).map((box) => ({
                  name: box.querySelector('h3').textContent,
                  status: box.dataset.status === undefined ? null : box.dataset.status,
                  screen: box.querySelector('.screen').textContent.split('\\n'),
                  errors: box.querySelector('.errors').textContent,
                  statusText: box.querySelector('.status').textContent,
                  downloads: Array.from(box.querySelectorAll('a.download')).map(
                    (link) => link.getAttribute('download')),
                }));""")
            if len(runs) == count and all(run["status"] is not None for run in runs):
                return runs
            time.sleep(0.05)
        self.fail("the page did not finish %d run(s)" % count)

    def download(self, run_index, name):
        links = self.driver.find_elements(By.CSS_SELECTOR, "article.run")[run_index] \
            .find_elements(By.CSS_SELECTOR, "a.download")
        links[0].click()
        return self.downloaded(name)

    def downloaded(self, name):
        path = self.downloads / name
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            if path.exists() and not list(self.downloads.glob("*.crdownload")):
                return path.read_bytes()
            time.sleep(0.05)
        self.fail("no download %s (the folder holds %s)" % (name, os.listdir(self.downloads)))

    def native_run(self, name, data):
        """The native tool's status and standard error in a folder that holds
        the image alone."""
        folder = Path(tempfile.mkdtemp(prefix="vortalix-native-", dir=self.folder))
        (folder / name).write_bytes(data)
        done = subprocess.run([str(NATIVE_TOOL), name], cwd=folder, stdout=subprocess.DEVNULL,
                              stderr=subprocess.PIPE, check=False)
        return str(done.returncode), done.stderr.decode("utf-8")

    def tones(self):
        return self.driver.execute_script("return window.vortalixToneLog")

    def screenshot(self, name):
        folder = os.environ.get("VORTALIX_WEB_SCREENSHOTS")
        if folder:
            self.driver.execute_script(
                "document.querySelector('article.run:last-of-type').scrollIntoView()")
            self.driver.save_screenshot(os.path.join(folder, name))

    # --- the cases ---------------------------------------------------------
    def test_sample_converts_to_the_raw_image_with_the_screen_of_the_native_tool(self):
        # Each redraw shows as the run writes it: the progress row, as it
        # changed, holds every percentage in turn.
        self.driver.execute_script("""
            window.progressRows = [];
            new MutationObserver(() => {
              const screen = document.querySelector('article.run .screen');
              const row = screen ? screen.textContent.split('\\n')[5] : '';
              if (row && row !== window.progressRows[window.progressRows.length - 1])
                window.progressRows.push(row);
            }).observe(document.getElementById('runs'),
                       {subtree: true, childList: true, characterData: true});""")
        [run] = self.choose(SAMPLE_DSK)
        self.assertEqual(self.driver.execute_script("return window.progressRows"),
                         PROGRESS_ROWS)
        self.assertEqual(run["screen"], SAMPLE_SCREEN)
        self.assertEqual(run["status"], "0")
        self.assertEqual(run["errors"], "")
        self.assertEqual(run["downloads"], ["SAMPLE.720"])
        self.assertEqual(self.download(0, "SAMPLE.720"), SAMPLE_IMG.read_bytes())
        self.assertEqual(self.tones(), [], "no tone for a success")
        self.screenshot("vortalix-web-converted.png")

    def test_long_name_gives_the_raw_image_named_after_it(self):
        [run] = self.choose(self.image("Monkey Island (1990).dsk", SAMPLE_DSK.read_bytes()))
        self.assertEqual((run["status"], run["errors"]), ("0", ""))
        self.assertEqual(run["screen"], SAMPLE_SCREEN)
        self.assertEqual(run["downloads"], ["Monkey Island (1990).720"])
        self.assertEqual(self.download(0, "Monkey Island (1990).720"), SAMPLE_IMG.read_bytes())

    def test_several_images_at_once_each_in_its_own_console_with_its_download(self):
        sample = SAMPLE_DSK.read_bytes()
        other = bytes([0x55]) + bytes(range(256)) * 2880  # another disk
        runs = self.choose(self.image("game.dsk", sample), self.image("Other Disk.DSK", other))
        self.assertEqual([run["name"] for run in runs], ["game.dsk", "Other Disk.DSK"])
        self.assertEqual([run["status"] for run in runs], ["0", "0"])
        self.assertEqual([run["screen"] for run in runs], [SAMPLE_SCREEN, SAMPLE_SCREEN])
        self.assertEqual([run["downloads"] for run in runs], [["game.720"], ["Other Disk.720"]])
        self.assertEqual(self.download(0, "game.720"), SAMPLE_IMG.read_bytes())
        self.assertEqual(self.download(1, "Other Disk.720"), other[1:])

    def test_wrong_size_images_convert_with_their_size_line(self):
        # The status is the core's for such an image (the native run's), the
        # raw image offered all the same: a short image ends in zero bytes.
        cases = [
            ("short.dsk", SAMPLE_DSK.read_bytes()[:1000],
             "vortalix: short.dsk is 1,000 bytes long, not the 737,281 of a DSK image: "
             "the raw image ends in 736,281 zero bytes\n"),
            ("empty.dsk", b"",
             "vortalix: empty.dsk is 0 bytes long, not the 737,281 of a DSK image: "
             "the raw image ends in 737,280 zero bytes\n"),
        ]
        runs = self.choose(*(self.image(name, data) for name, data, _ in cases))
        for index, (run, (name, data, line)) in enumerate(zip(runs, cases)):
            with self.subTest(name):
                status, errors = self.native_run(name, data)
                self.assertIn(status, ("0", "1"))
                self.assertEqual((run["status"], run["errors"]), (status, errors))
                self.assertEqual(run["errors"], line)
                self.assertEqual(run["screen"], SAMPLE_SCREEN)
                raw = self.download(index, name.replace(".dsk", ".720"))
                self.assertEqual(raw, (data[1:] + bytes(737280))[:737280])

    def test_name_the_rules_refuse_fails_with_64_a_tone_and_no_download(self):
        [run] = self.choose(self.image("x*y.dsk", SAMPLE_DSK.read_bytes()))
        self.assertEqual(run["status"], "64")
        self.assertEqual(run["errors"], "vortalix: x*y.dsk: bad file name (error 64)\n")
        self.assertEqual(run["screen"], REFUSED_SCREEN)
        self.assertEqual(run["downloads"], [])
        self.assertEqual(self.native_run("x*y.dsk", SAMPLE_DSK.read_bytes()),
                         (run["status"], run["errors"]))
        [tone] = self.tones()
        self.assertEqual((tone["type"], tone["frequency"]), ("square", 131))
        self.assertAlmostEqual(tone["stop"] - tone["start"], TONE_SECONDS, places=6)
        self.assertIsNotNone(tone["stoppedAt"], "the end of the run stops the tone")
        self.assertGreaterEqual(tone["stoppedAt"], tone["start"])
        self.screenshot("vortalix-web-failed.png")

    def test_no_network_request_from_loading_to_the_last_download(self):
        self.driver.get(PAGE.as_uri())  # with the log taking this load
        runs = self.choose(SAMPLE_DSK, self.image("x*y.dsk", b"\0"))
        self.assertEqual([run["status"] for run in runs], ["0", "64"])
        self.download(0, "SAMPLE.720")
        requests = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] in ("Network.requestWillBeSent", "Network.webSocketCreated"):
                params = message["params"]
                requests.append(params.get("request", params).get("url"))
        self.assertIn(PAGE.as_uri(), requests, "the log holds the page's own load")
        others = [url for url in requests if url != PAGE.as_uri() and not url.startswith("blob:")]
        self.assertEqual(others, [], "requests beyond the page's own file and its blobs")

    def test_keyboard_alone_reaches_the_labelled_chooser_and_the_download(self):
        ActionChains(self.driver).send_keys(Keys.TAB).perform()
        focused = self.driver.execute_script("""
            const element = document.activeElement;
            const style = getComputedStyle(element);
            return {id: element.id, label: element.labels[0].textContent,
                    visible: element.matches(':focus-visible'),
                    outline: style.outlineStyle + ' ' + style.outlineWidth};""")
        self.assertEqual(focused, {"id": "chooser", "label": "Choose one or more DSK images",
                                   "visible": True, "outline": "solid 3px"})
        # The browser's own file dialog is beyond the driver: the file comes
        # through the input, the rest by keys.
        self.choose(SAMPLE_DSK)
        ActionChains(self.driver).send_keys(Keys.TAB).perform()
        link = self.driver.execute_script(
            "return document.activeElement.matches('a.download:focus-visible') && "
            "document.activeElement.textContent")
        self.assertEqual(link, "Download SAMPLE.720")
        ActionChains(self.driver).send_keys(Keys.ENTER).perform()
        self.assertEqual(self.downloaded("SAMPLE.720"), SAMPLE_IMG.read_bytes())

    def test_the_policy_refuses_any_connection_the_page_might_try(self):
        refused = self.driver.execute_async_script("""
            const done = arguments[0];
            const violations = [];
            document.addEventListener('securitypolicyviolation',
                                      (event) => violations.push(event.effectiveDirective));
            fetch('http://127.0.0.1:9/').then(() => done('fetched'), () =>
                setTimeout(() => done(violations), 100));""")
        self.assertEqual(refused, ["connect-src"])

    def test_images_dropped_on_the_page_convert_as_chosen_ones_do(self):
        self.driver.execute_script("""
            const image = Uint8Array.from(atob(arguments[0]), (c) => c.charCodeAt(0));
            const dropped = new DataTransfer();
            dropped.items.add(new File([image], 'Dropped Disk.dsk'));
            const zone = document.getElementById('drop-zone');
            for (const type of ['dragover', 'drop'])
              zone.dispatchEvent(new DragEvent(type, {dataTransfer: dropped, bubbles: true,
                                                      cancelable: true}));""",
            base64.b64encode(SAMPLE_DSK.read_bytes()).decode("ascii"))
        [run] = self.finished_runs(1)
        self.assertEqual((run["name"], run["status"], run["screen"]),
                         ("Dropped Disk.dsk", "0", SAMPLE_SCREEN))
        self.assertEqual(self.download(0, "Dropped Disk.720"), SAMPLE_IMG.read_bytes())

    def test_light_and_dark_follow_the_system_setting(self):
        colours = {}
        for scheme in ("light", "dark"):
            self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {
                "features": [{"name": "prefers-color-scheme", "value": scheme}]})
            colours[scheme] = self.driver.execute_script(
                "const style = getComputedStyle(document.body);"
                "return [style.color, style.backgroundColor];")
        self.driver.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
        self.assertEqual(colours, {"light": ["rgb(27, 27, 27)", "rgb(250, 250, 247)"],
                                   "dark": ["rgb(232, 232, 227)", "rgb(22, 24, 27)"]})


if __name__ == "__main__":
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    PAGE = Path(sys.argv[1]).resolve()
    NATIVE_TOOL = Path(sys.argv[2]).resolve()
    unittest.main(argv=[sys.argv[0]] + sys.argv[3:])
