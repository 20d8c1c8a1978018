"""Headless chromium and its driver for the page's tests and benchmark.

The browser and its driver are found through VORTALIX_CHROMIUM and
VORTALIX_CHROMEDRIVER, else on the PATH (Debian's chromium and
chromium-driver). Nothing is downloaded, and the flags keep the browser off
the network.
"""

import os
import shutil
import tempfile

from selenium import webdriver
from selenium.webdriver.chrome.service import Service

FLAGS = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
         "--disable-background-networking", "--disable-component-update", "--disable-sync"]


def found(setting, name):
    path = os.environ.get(setting) or shutil.which(name)
    if not path:
        raise RuntimeError("no %s: install it, or name it in %s" % (name, setting))
    return path


def start(performance_log=False):
    """A fresh browser with a profile of its own: (driver, profile folder)."""
    options = webdriver.ChromeOptions()
    options.binary_location = found("VORTALIX_CHROMIUM", "chromium")
    profile = tempfile.mkdtemp(prefix="vortalix-chromium-")
    for flag in FLAGS + ["--user-data-dir=" + profile]:
        options.add_argument(flag)
    # The sandbox refuses root; users of the page are not.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    if performance_log:
        options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    service = Service(found("VORTALIX_CHROMEDRIVER", "chromedriver"))
    return webdriver.Chrome(service=service, options=options), profile
