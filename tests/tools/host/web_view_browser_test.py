#!/usr/bin/env python3
"""corvane-host's web view in a real browser: headless Chromium driven by WebDriver.

Opens the page, waits for the first-visit pop-up in the picture, closes it by a click at its
button's pixel position (taken from the pipe's geometry), opens the points pop-up, the Lab and the
trophies the same way, answers an NFC request from the panel (with a reload and a second tab on the
way), switches the language and sends a new "INITIAL_LOAD". A screenshot of the page is kept in the artefact folder.

    web_view_browser_test.py --host PATH --emulator PATH --source DIR --artifacts DIR

Exits 77 (a skip for ctest) when Chromium, its driver or Selenium is missing.
"""
import argparse
import json
import os
import queue
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

SKIP = 77
# The whole run is bounded: a hung browser or program fails the test instead of holding it.
TOTAL_SECONDS = 150


def skip(why):
    print(f"SKIPPED: {why} (scripts/install-deps installs chromium, chromium-driver and python3-selenium)")
    sys.exit(SKIP)


def find_browser():
    for name in ("chromium", "chromium-browser", "google-chrome"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Failure(Exception):
    pass


def wait_for(what, condition, seconds=20.0, step=0.05):
    """Waits until condition() gives a true value, at most `seconds`; returns that value."""
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise Failure(f"timed out after {seconds:g} s waiting for {what}")
        time.sleep(step)


class Host:
    """corvane-host with its pipe on standard input and output, and the web view."""

    def __init__(self, program, args, err_path):
        self.err_path = err_path
        self.err = open(err_path, "w")
        self.proc = subprocess.Popen([program] + args, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=self.err, text=True, bufsize=1)
        self.lines = queue.Queue()
        self.texts = []
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        for line in self.proc.stdout:
            self.lines.put(line.rstrip("\n"))
        self.lines.put(None)

    def stderr(self):
        with open(self.err_path) as f:
            return f.read()

    def command(self, cmd, seconds=30):
        """One pipe command and its answer; the module's texts on the way are kept."""
        self.proc.stdin.write(json.dumps(cmd) + "\n")
        self.proc.stdin.flush()
        deadline = time.monotonic() + seconds
        while True:
            try:
                line = self.lines.get(timeout=max(0.01, deadline - time.monotonic()))
            except queue.Empty:
                raise Failure(f"no answer to {cmd} within {seconds} s")
            if line is None:
                raise Failure(f"corvane-host ended; standard error:\n{self.stderr()}")
            value = json.loads(line)
            if isinstance(value, str):
                self.texts.append(value)
                continue
            return value

    def ok(self, cmd, seconds=30):
        answer = self.command(cmd, seconds)
        if not answer.get("ok"):
            raise Failure(f"{cmd} answered {answer}")
        return answer

    def stop(self):
        if self.proc.poll() is None:
            try:
                self.proc.stdin.close()
            except OSError:
                pass
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        self.err.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--host", required=True)
    parser.add_argument("--emulator", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--artifacts", required=True)
    args = parser.parse_args()

    browser = find_browser()
    driver_path = shutil.which("chromedriver")
    if not browser:
        skip("no chromium on this machine")
    if not driver_path:
        skip("no chromedriver on this machine")
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
        from selenium.webdriver.common.action_chains import ActionChains
        from selenium.webdriver.common.by import By
        from selenium.webdriver.support.ui import Select
    except ImportError:
        skip(f"no selenium module for {sys.executable}")

    signal.signal(signal.SIGALRM, lambda *_: (_ for _ in ()).throw(Failure(f"the test took over {TOTAL_SECONDS} s")))
    signal.alarm(TOTAL_SECONDS)

    os.makedirs(args.artifacts, exist_ok=True)
    work = tempfile.mkdtemp(prefix="corvane-web-")
    os.environ["CORVANE_ASSETS_DIR"] = os.path.join(args.source, "assets")
    emulator = host = driver = None
    try:
        emulator_out = os.path.join(work, "emulator.out")
        emulator = subprocess.Popen([args.emulator, "--port", "0", "--db", os.path.join(work, "emulator.db"),
                                     "--content", os.path.join(args.source, "content", "demo")],
                                    stdout=open(emulator_out, "w"), stderr=subprocess.DEVNULL)
        port = wait_for("the emulator to listen",
                        lambda: re.search(r"127\.0\.0\.1:(\d+)", open(emulator_out).read()))[1]

        host = Host(args.host, ["--data-dir", os.path.join(work, "data"), "--frame-ms", "10", "--web", "0",
                                "--initial-load", os.path.join(args.source, "examples", "initial-load.json"),
                                "--emulator-port", port], os.path.join(work, "host.err"))
        address = wait_for("the web view's address",
                           lambda: re.search(r"web view on (http://127\.0\.0\.1:\d+/)", host.stderr()))[1]

        options = webdriver.ChromeOptions()
        options.binary_location = browser
        for flag in ("--headless=new", "--no-sandbox", "--disable-dev-shm-usage", "--disable-gpu",
                     "--window-size=1280,900", f"--user-data-dir={os.path.join(work, 'chromium')}"):
            options.add_argument(flag)
        driver = webdriver.Chrome(service=Service(driver_path), options=options)
        driver.set_page_load_timeout(20)
        driver.set_script_timeout(10)
        driver.get(address)

        def shown_seq():
            return int(driver.execute_script("return Number(document.getElementById('frame').dataset.seq || 0)"))

        # The colour the page shows at a pixel of the frame (frame pixels, not page pixels).
        def colour_at(x, y):
            return driver.execute_script("""
                const img = document.getElementById('frame');
                if (!img.complete || !img.naturalWidth) return null;
                const c = document.createElement('canvas');
                c.width = img.naturalWidth; c.height = img.naturalHeight;
                const g = c.getContext('2d');
                g.drawImage(img, 0, 0);
                return Array.from(g.getImageData(arguments[0], arguments[1], 1, 1).data.slice(0, 3));
            """, int(x), int(y))

        def centre(path):
            rect = host.ok({"cmd": "read", "path": path})["rect"]
            return rect["x"] + rect["width"] / 2, rect["y"] + rect["height"] / 2

        # A click where the frame pixel (x, y) is shown on the page.
        def click_frame(x, y):
            img = driver.find_element(By.ID, "frame")
            box = driver.execute_script("const r = arguments[0].getBoundingClientRect();"
                                        "return [r.width, r.height, arguments[0].naturalWidth, arguments[0].naturalHeight];", img)
            scale_x, scale_y = box[0] / box[2], box[1] / box[3]
            ActionChains(driver).move_to_element_with_offset(img, int(x * scale_x - box[0] / 2),
                                                             int(y * scale_y - box[1] / 2)).click().perform()

        def reddish(c):  # the accent orange of the close and action buttons
            return c and c[0] > 150 and c[1] < 120 and c[2] < 60

        # The first visit: the pop-up over the home screen, seen in the page's picture.
        host.ok({"cmd": "until", "node": "MainFirstTime", "ms": 30000}, seconds=40)
        close_x, close_y = centre("FirstLaunchView/CloseButton")
        wait_for("the pop-up's close button in the page's picture", lambda: reddish(colour_at(close_x, close_y)))
        before = shown_seq()
        click_frame(close_x, close_y)
        host.ok({"cmd": "until", "node": "Main", "ms": 5000})
        wait_for("the picture without the pop-up",
                 lambda: shown_seq() > before and not reddish(colour_at(close_x, close_y)))

        # The points pop-up, opened by a click at the points button.
        points_x, points_y = centre("HomeView/PointsButton")
        click_frame(points_x, points_y)
        host.ok({"cmd": "until", "node": "MainPoints", "ms": 5000})
        host.ok({"cmd": "back"})
        host.ok({"cmd": "until", "node": "Main", "ms": 5000})

        # The Lab and the trophies, each reached by a click in the picture.
        click_frame(*centre("HomeView/LabButton"))
        host.ok({"cmd": "until", "node": "Lab", "ms": 5000})
        host.ok({"cmd": "back"})
        host.ok({"cmd": "until", "node": "Main", "ms": 5000})
        click_frame(*centre("TabBarView/TrophiesTab"))
        host.ok({"cmd": "until", "node": "Badges", "ms": 5000})
        click_frame(*centre("TabBarView/HomeTab"))
        host.ok({"cmd": "until", "node": "Main", "ms": 5000})

        # A click beside the picture reaches nothing and the module keeps going.
        ActionChains(driver).move_to_element_with_offset(driver.find_element(By.ID, "texts"), 0, 0).click().perform()
        host.ok({"cmd": "until", "node": "Main", "ms": 2000})

        # An NFC write the module asks for: the panel offers its answers, also after a reload and
        # in a second tab; answered from the panel, the module hears the answer.
        host.ok({"cmd": "nfc", "op": "write", "payload": "{\"data\":\"demo\"}"})
        row = "#requests .request button[data-status='SUCCESS']"
        wait_for("the NFC request in the panel", lambda: driver.find_elements(By.CSS_SELECTOR, row))
        driver.refresh()
        wait_for("the request again after a reload", lambda: driver.find_elements(By.CSS_SELECTOR, row))
        wait_for("the frame again after a reload", lambda: shown_seq() > 0)
        first = driver.current_window_handle
        driver.switch_to.new_window("tab")
        driver.get(address)
        wait_for("the frame in a second tab", lambda: shown_seq() > 0)
        driver.close()
        driver.switch_to.window(first)
        correlation = driver.find_element(By.CSS_SELECTOR, "#requests .request").get_attribute("data-correlation-id")
        driver.find_element(By.CSS_SELECTOR, row).click()
        wait_for("the module to hear the answer",
                 lambda: "the host answered the NFC write with NFC_WRITE_RESULT SUCCESS" in host.stderr())
        wait_for("no request left in the panel", lambda: not driver.find_elements(By.CSS_SELECTOR, row))
        if host.command({"cmd": "screen"})["requests"]:
            raise Failure("the pipe still lists the answered request")

        def logged(kind, needle):
            return driver.execute_script(
                "return Array.from(document.querySelectorAll('#texts li')).some(li =>"
                " li.className === arguments[0] && li.textContent.includes(arguments[1]))", kind, needle)
        wait_for("the module's NFC_WRITE in the text list", lambda: logged("module", "NFC_WRITE"))
        wait_for("the panel's answer in the text list", lambda: logged("host", correlation))
        if not logged("module", "ANALYTIC_EVENT"):
            raise Failure("the module's analytics texts are not listed")
        if logged("host", "VANTLE_AUTH_BEARER_TOKEN") or "demo-vantle-token" in driver.page_source:
            raise Failure("the page shows the configuration's credentials")

        # The language switch: the home screen's texts change.
        english = host.ok({"cmd": "read", "path": "HomeView.labHeader"})["text"]
        Select(driver.find_element(By.ID, "language")).select_by_value("es-ES")
        wait_for("the Spanish texts", lambda: host.ok({"cmd": "read", "path": "HomeView.labHeader"})["text"] != english)

        # A new guest's "INITIAL_LOAD" from the guest field.
        guest = driver.find_element(By.ID, "guest")
        guest.clear()
        guest.send_keys("72930be2-a0d0-47ca-a67d-884adb843fe9")
        driver.find_element(By.ID, "load").click()
        wait_for("the new INITIAL_LOAD in the text list",
                 lambda: logged("host", '{"talerisId":"72930be2-a0d0-47ca-a67d-884adb843fe9"}'))
        host.ok({"cmd": "frames", "n": 5})

        driver.save_screenshot(os.path.join(args.artifacts, "web-view.png"))
        # On a loaded machine (a sanitizer build beside the whole suite) a backend request may time
        # out: the module shows that in its error pop-up, and it says nothing about the page.
        errors = [l for l in host.stderr().splitlines() if l.startswith("error:") and "timed out" not in l]
        if errors:
            raise Failure("the module logged errors:\n" + "\n".join(errors))
        print("1 passed, 0 failed")
        return 0
    except Failure as e:
        if driver:
            try:
                driver.save_screenshot(os.path.join(args.artifacts, "web-view-failure.png"))
            except Exception:
                pass
        print(f"FAILED: {e}")
        if host:
            print("corvane-host's standard error (last lines):\n" + "\n".join(host.stderr().splitlines()[-30:]))
        return 1
    finally:
        signal.alarm(0)
        if driver:
            driver.quit()
        if host:
            host.stop()
        if emulator:
            emulator.terminate()
            emulator.wait(10)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
