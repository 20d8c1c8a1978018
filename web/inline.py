#!/usr/bin/env python3
"""Makes vortalix.html: the page of page.html with its style, its script
(screen.js, page.js) and the worker's script (the module's JavaScript, then worker.js)
inside, and the module itself as base64. The Content-Security-Policy allows
that style and that script by their hashes, a worker from a blob: URL and
WebAssembly, and nothing else: no connection, no other resource."""
import argparse
import base64
import hashlib
import json
import re
import sys


def source_hash(text):
    digest = hashlib.sha256(text.encode("utf-8")).digest()
    return "'sha256-" + base64.b64encode(digest).decode("ascii") + "'"


def script_literal(text):
    # A JavaScript string that cannot end the <script> element it sits in.
    return json.dumps(text).replace("</", "<\\/").replace("<!--", "<\\!--")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--web", required=True, help="the folder of page.html, page.js, worker.js")
    parser.add_argument("--module", required=True, help="the module's path without .js/.wasm")
    parser.add_argument("--version", required=True)
    parser.add_argument("--output", required=True)
    args = parser.parse_args()

    def read(path):
        with open(path, encoding="utf-8") as f:
            return f.read()

    with open(args.module + ".wasm", "rb") as f:
        wasm = f.read()
    worker = read(args.module + ".js") + "\n" + read(args.web + "/worker.js")
    script = read(args.web + "/screen.js") + "\n" + read(args.web + "/page.js")
    script = script.replace('"@WORKER_SOURCE@"', script_literal(worker))
    script = script.replace('"@MODULE_BASE64@"', json.dumps(base64.b64encode(wasm).decode("ascii")))
    page = read(args.web + "/page.html").replace("@VERSION@", args.version)
    style = re.search(r"<style>(.*?)</style>", page, re.S).group(1)
    csp = "; ".join([
        "default-src 'none'",
        "script-src " + source_hash(script) + " 'wasm-unsafe-eval'",
        "style-src " + source_hash(style),
        "worker-src blob:",
        "connect-src 'none'",
        "img-src 'none'",
        "base-uri 'none'",
        "form-action 'none'",
    ])
    page = page.replace("@CONTENT_SECURITY_POLICY@", csp)
    if page.count("@SCRIPT@") != 1 or "@" + "WORKER_SOURCE@" in script:
        sys.exit("inline.py: the template's places for the script are not as expected")
    page = page.replace("<script>@SCRIPT@</script>", "<script>" + script + "</script>")
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(page)


if __name__ == "__main__":
    main()
