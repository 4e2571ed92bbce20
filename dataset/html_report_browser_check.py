#!/usr/bin/python3
"""Checks the HTML report of `segscore batch --html` in a real headless browser.

Usage: html_report_browser_check.py CHROMIUM SMALL_RUN LARGE_RUN SHOTS_DIR

SMALL_RUN is the output folder of a batch whose list has a failed page and a ground-truth
region with the id MARKUP_ID on its first page; LARGE_RUN that of a batch of many pages.
Drives the browser over the DevTools protocol (python3-websocket), makes a screenshot of
each view into SHOTS_DIR and exits 1 on the first failed check. The browser is stopped by
its pid however the checks end.
"""

import base64
import io
import json
import ctypes
import os
import re
import signal
import subprocess
import sys
import tempfile
import shutil
import threading
import time

import websocket
from PIL import Image

MARKUP_ID = "<img src=x onerror=alert(1)>"


class CheckFailed(Exception):
    pass


def check(condition, what):
    if not condition:
        raise CheckFailed(what)


class Browser:
    """One headless chromium with one page, driven over the DevTools protocol."""

    def __init__(self, executable):
        self.profile = tempfile.mkdtemp(prefix="segscore-browser-")
        args = [executable, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--user-data-dir=" + self.profile,
                "--remote-debugging-port=0", "--window-size=1280,1000", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")  # chromium refuses to run as root with its sandbox
        self.process = subprocess.Popen(args, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                        preexec_fn=end_with_parent)
        self.socket = None
        try:
            self.connect()
        except BaseException:
            self.stop()
            raise

    def connect(self):
        url = None
        deadline = time.monotonic() + 120
        while time.monotonic() < deadline:
            line = self.process.stderr.readline().decode(errors="replace")
            if not line and self.process.poll() is not None:
                break
            found = re.search(r"DevTools listening on (ws://\S+)", line)
            if found:
                url = found.group(1)
                break
        check(url, "chromium did not start its DevTools endpoint")
        # Drained from here on, so that chromium never blocks on a full pipe.
        threading.Thread(target=lambda: self.process.stderr.read(), daemon=True).start()
        self.socket = websocket.create_connection(url, timeout=60)
        self.next_id = 0
        self.events = []
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.send("Target.attachToTarget",
                                 {"targetId": target, "flatten": True})["sessionId"]
        self.send("Page.enable", session=True)
        self.send("Runtime.enable", session=True)

    def send(self, method, params=None, session=False):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params or {}}
        if session:
            message["sessionId"] = self.session
        self.socket.send(json.dumps(message))
        while True:
            reply = json.loads(self.socket.recv())
            if reply.get("method") == "Page.javascriptDialogOpening":
                raise CheckFailed("a script opened a dialog: " + json.dumps(reply["params"]))
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise CheckFailed(method + ": " + json.dumps(reply["error"]))
                return reply.get("result", {})
            self.events.append(reply)

    def wait_for_event(self, method, seconds=120):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            for i, event in enumerate(self.events):
                if event.get("method") == method:
                    del self.events[i]
                    return event
            self.socket.settimeout(max(0.1, deadline - time.monotonic()))
            event = json.loads(self.socket.recv())
            if event.get("method") == "Page.javascriptDialogOpening":
                raise CheckFailed("a script opened a dialog: " + json.dumps(event["params"]))
            self.events.append(event)
        raise CheckFailed("no " + method + " within " + str(seconds) + " s")

    def open(self, path):
        self.events = [e for e in self.events if e.get("method") != "Page.loadEventFired"]
        self.send("Page.navigate", {"url": "file://" + os.path.abspath(path)}, session=True)
        self.wait_for_event("Page.loadEventFired")

    def evaluate(self, expression):
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                                "awaitPromise": True}, session=True)
        if "exceptionDetails" in result:
            raise CheckFailed("script failed: " + expression[:80] + ": " +
                              json.dumps(result["exceptionDetails"])[:300])
        return result["result"].get("value")

    def mouse(self, kind, x, y, clicks=0):
        params = {"type": kind, "x": x, "y": y}
        if clicks:
            params.update({"button": "left", "clickCount": clicks})
        self.send("Input.dispatchMouseEvent", params, session=True)

    # A point inside the element that the element itself receives, scrolled into view.
    def point_on(self, selector):
        # Scrolled first, then looked for two frames later, once the scroll has settled.
        point = self.evaluate("""new Promise(done => {
          const e = document.querySelector(%s);
          if (!e) return done(null);
          e.scrollIntoView({block: 'center'});
          requestAnimationFrame(() => requestAnimationFrame(() => {
            const r = e.getBoundingClientRect();
            for (let i = 1; i < 10; ++i) for (let j = 1; j < 10; ++j) {
              const x = r.left + r.width * i / 10, y = r.top + r.height * j / 10;
              if (document.elementFromPoint(x, y) === e) return done([x, y]);
            }
            done(null);
          }));
        })""" % json.dumps(selector))
        check(point, "nothing to point at for " + selector)
        return point

    def hover(self, selector):
        x, y = self.point_on(selector)
        self.mouse("mouseMoved", x, y)
        self.settle()

    # Two frames, for what the browser does after an input event.
    def settle(self):
        self.evaluate("new Promise(done => requestAnimationFrame(() => requestAnimationFrame(done)))")

    def click(self, selector):
        x, y = self.point_on(selector)
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y, 1)
        self.mouse("mouseReleased", x, y, 1)
        self.settle()

    # A click on a link: waits for the page it opens.
    def follow(self, selector):
        self.events = [e for e in self.events if e.get("method") != "Page.loadEventFired"]
        x, y = self.point_on(selector)
        self.mouse("mouseMoved", x, y)
        self.mouse("mousePressed", x, y, 1)
        self.mouse("mouseReleased", x, y, 1)
        self.wait_for_event("Page.loadEventFired")

    def screenshot(self, path):
        data = base64.b64decode(self.send("Page.captureScreenshot", {"format": "png"},
                                          session=True)["data"])
        with open(path, "wb") as f:
            f.write(data)
        image = Image.open(io.BytesIO(data)).convert("RGB")
        colours = image.getcolors(maxcolors=1 << 20) or []
        background = max(colours)[0] if colours else 0
        marked = image.width * image.height - background
        check(len(colours) > 16 and marked > image.width * image.height // 100,
              path + " is blank: " + str(len(colours)) + " colours, " + str(marked) +
              " pixels off the background")

    def stop(self):
        try:
            if self.socket:
                self.socket.close()
        except Exception:
            pass
        if self.process.poll() is None:
            os.kill(self.process.pid, signal.SIGTERM)
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                os.kill(self.process.pid, signal.SIGKILL)
                self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


def point_at_region(browser, selector):
    """Points at a region's shape until the page shows it pointed at: on a loaded machine the
    browser may still deliver the mouse events of an earlier scroll after ours."""
    deadline = time.monotonic() + 60  # a bound for a fault, not a measure of speed
    while True:
        # Away first: a move to where the browser takes the mouse to be already fires nothing.
        browser.mouse("mouseMoved", 1, 1)
        browser.hover(selector)
        if browser.evaluate("document.querySelector(%s).classList.contains('hover')" %
                            json.dumps(selector)):
            return
        if time.monotonic() > deadline:
            raise CheckFailed("pointing at " + selector + " never showed it pointed at")
        time.sleep(0.1)


def column(browser, key):
    """The cells of the pages table's column whose header has data-key key."""
    return browser.evaluate(
        "(() => { const i = Array.from(document.querySelectorAll('#pages th'))"
        ".findIndex(th => th.dataset.key === %s); return Array.from("
        "document.querySelectorAll('#pages tbody tr')).map(r => r.cells[i].textContent); })()"
        % json.dumps(key))


def numbers(cells):
    return [float(c) if c else float("-inf") for c in cells]


def check_dataset_report(browser, run, shots):
    summary = json.load(open(os.path.join(run, "summary.json")))
    pages = summary["pages"]
    browser.open(os.path.join(run, "report.html"))
    check(len(column(browser, "position")) == len(pages), "the table has one row per page")
    # Worst first: the failed page, then region F1 rising.
    f1 = numbers(column(browser, "regionF1"))
    check(f1 == sorted(f1), "region F1 rises down the table by default: " + str(f1))
    failed = [str(p["position"]) for p in pages if "error" in p]
    check(failed and column(browser, "position")[0] == failed[0], "the failed page comes first")
    check(browser.evaluate("document.querySelectorAll('#failed tr').length") == 2,
          "the failed page is listed with its error")
    browser.screenshot(os.path.join(shots, "report.png"))

    browser.click("#pages th[data-key=position]")
    positions = [int(c) for c in column(browser, "position")]
    check(positions == sorted(positions), "sorted by position after a click: " + str(positions))
    browser.click("#pages th[data-key=position]")
    positions = [int(c) for c in column(browser, "position")]
    check(positions == sorted(positions, reverse=True), "a second click reverses the order")
    hidden = browser.evaluate(
        "document.querySelector('#pages th[data-key=recallBlock]').getBoundingClientRect().width")
    check(hidden == 0, "block recall is among the columns shown with every column only")
    browser.click("#all-columns")
    browser.click("#pages th[data-key=recallBlock]")
    recall = numbers(column(browser, "recallBlock"))
    check(recall == sorted(recall), "sorted by block recall: " + str(recall))
    browser.click("#pages th[data-key=gtMissed]")
    missed = numbers(column(browser, "gtMissed"))
    check(missed == sorted(missed), "sorted by missed regions: " + str(missed))

    # The confusion of kinds: a cell that counts leads to the pages that hold it.
    cell = "#confusion td a"
    check(browser.evaluate("document.querySelectorAll(%s).length" % json.dumps(cell)) > 0,
          "the confusion of kinds has cells that count")
    browser.click(cell)
    target = browser.evaluate("location.hash")
    listed = browser.evaluate(
        "Array.from(document.querySelectorAll(%s + ' a')).map(a => a.getAttribute('href'))"
        % json.dumps(target))
    check(listed and all(href.endswith(".html") for href in listed),
          "the cell's pages are listed with links: " + str(listed))
    browser.screenshot(os.path.join(shots, "report-sorted.png"))

    browser.click("#filter")
    browser.send("Input.insertText", {"text": "p0003"}, session=True)
    names = column(browser, "image")
    check(names == ["images/p0003.png"], "filtering by name leaves that page: " + str(names))
    browser.screenshot(os.path.join(shots, "report-filtered.png"))


# The screens the report is made for: a laptop's and a desktop's.
SCREENS = ((1366, 768), (1920, 1080))


def set_screen(browser, width, height):
    browser.send("Emulation.setDeviceMetricsOverride",
                 {"width": width, "height": height, "deviceScaleFactor": 1, "mobile": False},
                 session=True)


def check_screens(browser, run, shots):
    """On each screen: the pages table shows the image column and the main figures without
    scrolling sideways, no row is taller than three lines, and at 1366 x 768 the report of
    12 pages is at most five screens tall."""
    for width, height in SCREENS:
        set_screen(browser, width, height)
        browser.open(os.path.join(run, "report.html"))
        where = "%d x %d" % (width, height)
        facts = browser.evaluate("""(() => {
          const table = document.getElementById('pages');
          const cell = table.querySelector('tbody td.name');
          const line = parseFloat(getComputedStyle(cell).lineHeight);
          const rows = Array.from(table.tBodies[0].rows).map(r => r.getBoundingClientRect().height);
          const shown = key => {
            const r = table.querySelector('th[data-key=' + key + ']').getBoundingClientRect();
            return r.width > 0 && r.right <= window.innerWidth;
          };
          return {line: line, rows: rows, tallest: Math.max.apply(null, rows),
                  imageCut: Array.from(table.querySelectorAll('tbody td.name'))
                      .filter(c => c.scrollWidth > c.clientWidth).length,
                  main: ['image', 'regionF1', 'inkF1Text', 'gtMatched', 'gtMerged', 'gtSplit',
                         'gtMissed', 'F1Pixel', 'F1Block'].filter(k => !shown(k)),
                  documentHeight: document.documentElement.scrollHeight};
        })()""")
        check(len(facts["rows"]) == 12, where + ": the report has 12 pages: %d" % len(facts["rows"]))
        check(facts["tallest"] <= 3 * facts["line"],
              where + ": no row of the pages table is taller than 3 lines (%.0f px, a line "
              "%.1f px)" % (facts["tallest"], facts["line"]))
        check(facts["imageCut"] == 0,
              where + ": the image names are shown whole: %d cut" % facts["imageCut"])
        check(not facts["main"], where + ": the main columns are in view: missing " +
              str(facts["main"]))
        if (width, height) == SCREENS[0]:
            check(facts["documentHeight"] <= 5 * height,
                  where + ": the report of 12 pages is at most 5 screens tall: %d px" %
                  facts["documentHeight"])
        browser.screenshot(os.path.join(shots, "report-%dx%d.png" % (width, height)))
    browser.send("Emulation.clearDeviceMetricsOverride", session=True)


def check_page(browser, run, shots):
    browser.open(os.path.join(run, "report.html"))
    browser.click("#pages th[data-key=position]")
    browser.follow("#pages tbody tr:first-child a")
    check(browser.evaluate("location.pathname").endswith("/0001-p0001.html"),
          "the first page's link opens its page")
    data = browser.evaluate("JSON.parse(document.getElementById('regions-data').textContent)")
    for side in ("gt", "result"):
        shapes = browser.evaluate("document.querySelectorAll('.region[data-side=%s]').length" % side)
        check(shapes == len(data[side]), "one %s shape per region: %d of %d" %
              (side, shapes, len(data[side])))

    # The region with markup for an id: shown as text, nothing injected (a dialog opened by
    # a script fails every check at once).
    check(data["gt"][0]["id"] == MARKUP_ID, "the first ground-truth region has the markup id")
    point_at_region(browser, ".region[data-side=gt][data-i='0']")
    info = browser.evaluate("document.getElementById('info').textContent")
    check(MARKUP_ID in info, "hovering shows the id as text: " + info)
    check(browser.evaluate("document.querySelectorAll('img').length") == 1,
          "no image element but the overlay")

    # A region that shares ink: its data shown, the other side's regions highlighted.
    sharing = next(i for i, r in enumerate(data["gt"]) if r["resultRegions"])
    region = data["gt"][sharing]
    point_at_region(browser, ".region[data-side=gt][data-i='%d']" % sharing)
    info = browser.evaluate("document.getElementById('info').textContent")
    for fact in ("region %d" % region["position"], "status " + region["status"],
                 "ink %d" % region["ink"], "match " + (region["match"] or "none")):
        check(fact in info, "hovering shows " + fact + ": " + info)
    linked = browser.evaluate(
        "Array.from(document.querySelectorAll('.region.linked')).map(e => Number(e.dataset.i))")
    check(sorted(linked) == sorted(s["position"] - 1 for s in region["resultRegions"]),
          "the result regions sharing ink are highlighted: " + str(linked))
    browser.screenshot(os.path.join(shots, "page-gt-hover.png"))

    browser.click("input[name=layer][value=result]")
    point_at_region(browser, ".region[data-side=result][data-i='0']")
    info = browser.evaluate("document.getElementById('info').textContent")
    check(info.startswith("result region 1"), "pointing at result regions: " + info)
    browser.screenshot(os.path.join(shots, "page-result-hover.png"))

    check_panel_in_view(browser, data, shots)

    browser.follow("#next")
    check(browser.evaluate("location.pathname").endswith("/0002-p0002.html"),
          "the next link opens the next page")


def check_panel_in_view(browser, data, shots):
    """The account panel stays in view wherever the pointer is: pointing at the region
    nearest the page's foot (scrolled to the middle of the window, far below where the panel
    would sit above the picture) shows its account in the panel, and the panel is inside the
    window, beside the picture in a wide window and over it in a narrow one."""
    browser.click("input[name=layer][value=gt]")
    lowest = browser.evaluate("""(() => {
      let best = null, bottom = -1;
      document.querySelectorAll('.region[data-side=gt]').forEach(e => {
        const box = e.getBBox();
        if (box.y + box.height > bottom) { bottom = box.y + box.height; best = Number(e.dataset.i); }
      });
      return best;
    })()""")
    check(lowest is not None, "the page has ground-truth shapes")
    region = data["gt"][lowest]
    for width, height, beside in SCREENS[0] + (True,), SCREENS[1] + (True,), (600, 700, False):
        set_screen(browser, width, height)
        point_at_region(browser, ".region[data-side=gt][data-i='%d']" % lowest)
        box = browser.evaluate("""(() => {
          const r = document.getElementById('info').getBoundingClientRect();
          const p = document.getElementById('overlay').getBoundingClientRect();
          return {left: r.left, top: r.top, right: r.right, bottom: r.bottom,
                  pictureRight: p.right, pictureTop: p.top, scrolled: window.scrollY,
                  width: window.innerWidth, height: window.innerHeight};
        })()""")
        where = "%d px wide: %s" % (width, json.dumps(box))
        check(box["scrolled"] > 0, "the page scrolled to the region near its foot: " + where)
        check(0 <= box["left"] and box["right"] <= box["width"] and 0 <= box["top"] and
              box["bottom"] <= box["height"], "the panel is inside the window: " + where)
        if beside:
            check(box["left"] >= box["pictureRight"], "the panel is beside the picture: " + where)
        info = browser.evaluate("document.getElementById('info').textContent")
        check(info.startswith("ground-truth region %d" % region["position"]),
              "the panel shows the region pointed at: " + info)
        browser.screenshot(os.path.join(shots, "page-panel-%dx%d.png" % (width, height)))
    browser.send("Emulation.clearDeviceMetricsOverride", session=True)


def check_large_report(browser, run):
    start = time.monotonic()
    browser.open(os.path.join(run, "report.html"))
    opened = time.monotonic() - start
    rows = browser.evaluate("document.querySelectorAll('#pages tbody tr').length")
    took = browser.evaluate("""(() => {
      const header = document.querySelector('#pages th[data-key=precisionBlock]');
      const start = performance.now();
      header.click();
      document.body.getBoundingClientRect();  // the layout of the reordered table included
      return performance.now() - start;
    })()""")
    shown = browser.evaluate("document.getElementById('shown').textContent")
    check("of 10000 pages" in shown, "the table counts every page: " + shown)
    print("browser-check: a report of 10000 pages opened in %.0f ms; sorting it and showing "
          "its first %d rows took %.0f ms" % (opened * 1000, rows, took))
    # How long it took is told, not checked: a loaded machine may take any time. What is
    # checked is what the sort shows.
    browser.click("#more")
    more = browser.evaluate("document.querySelectorAll('#pages tbody tr').length")
    check(more == 2 * rows, "showing more pages adds as many rows: %d after %d" % (more, rows))
    values = numbers(column(browser, "precisionBlock"))
    check(values == sorted(values), "the rows shown stay in order")


def end_with_parent():
    """In the browser's process before it starts: the kernel ends it when this check ends,
    however the check ends (killed included)."""
    ctypes.CDLL("libc.so.6", use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def stop_on_signal(number, frame):
    raise SystemExit(128 + number)  # runs the finally that stops the browser by its pid


def main():
    chromium, small, large, shots = sys.argv[1:5]
    signal.signal(signal.SIGTERM, stop_on_signal)
    signal.signal(signal.SIGINT, stop_on_signal)
    os.makedirs(shots, exist_ok=True)
    try:
        browser = Browser(chromium)
    except (CheckFailed, websocket.WebSocketException, OSError) as e:
        print("browser-check: FAILED: " + str(e), file=sys.stderr)
        return 1
    try:
        check_dataset_report(browser, small, shots)
        check_screens(browser, small, shots)
        check_page(browser, small, shots)
        check_large_report(browser, large)
    except (CheckFailed, websocket.WebSocketException, OSError) as e:
        print("browser-check: FAILED: " + (str(e) or type(e).__name__), file=sys.stderr)
        return 1
    finally:
        browser.stop()
    print("browser-check: all checks passed; screenshots in " + shots)
    return 0


if __name__ == "__main__":
    sys.exit(main())
