#!/usr/bin/python3
"""The field companion's phone page in a real browser (Debian's chromium, headless,
at a phone's size): an object created, two photos attached from files, its
condition edited, then the object table, the pictures folder and the next report
checked. And what must be refused, with nothing written: a request without the
token, a 60 MB upload, a text file named .jpg, a text the table cannot hold.

usage: phone_browser_test.py PATH/TO/curavel-cli
"""
import json
import os
import signal
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "cli"))
from clitest import expect, finish, free_port  # noqa: E402
import clitest  # noqa: E402

from selenium import webdriver  # noqa: E402  (Debian's python3-selenium)
from selenium.webdriver.chrome.service import Service  # noqa: E402
from selenium.webdriver.common.by import By  # noqa: E402
from selenium.webdriver.support import expected_conditions as EC  # noqa: E402
from selenium.webdriver.support.ui import Select, WebDriverWait  # noqa: E402

CLI = sys.argv[1]
SHOTS = os.environ.get("CURAVEL_SHOTS")


def request(method, url, token=None, body=None, ctype=None):
    req = urllib.request.Request(url, data=body, method=method)
    if token:
        req.add_header("Authorization", "Bearer " + token)
    if ctype:
        req.add_header("Content-Type", ctype)
    try:
        with urllib.request.urlopen(req, timeout=60) as r:
            return r.status, json.loads(r.read() or b"{}")
    except urllib.error.HTTPError as e:
        data = e.read()
        try:
            return e.code, json.loads(data)
        except ValueError:
            return e.code, {}


def objects(data):
    rc, out, err = clitest.run(CLI, "table", "dump", os.path.join(data, "sample", "object.dbf"))
    return [json.loads(line) for line in out.splitlines() if line.strip()]


def picture_files(data):
    found = []
    for folder, _, files in os.walk(os.path.join(data, "sample")):
        found += [os.path.join(folder, f) for f in files if f.startswith("field-")]
    return sorted(found)


def jpeg(path, colour, size):
    subprocess.run(["convert", "-size", size, "xc:" + colour, "-fill", "white", "-draw", "circle 200,150 260,210",
                    path], check=True)


with tempfile.TemporaryDirectory() as tmp:
    data = os.path.join(tmp, "appraiser")
    rc, out, err = clitest.run(CLI, "--data", data, "init")
    expect("init", rc == 0, err)
    port = free_port()
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen", XDG_RUNTIME_DIR=clitest.RUNTIME, HOME=tmp,
               XDG_CONFIG_HOME=os.path.join(tmp, ".config"))
    server = subprocess.Popen([CLI, "--data", data, "companion", "--appraisal", "Sample", "--listen",
                               f"127.0.0.1:{port}"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True, env=env)
    import atexit
    atexit.register(lambda: server.poll() is None and server.kill())
    started = json.loads(server.stdout.readline())
    url, token = started["url"], started["token"]
    base = f"http://127.0.0.1:{port}"
    expect("the address carries the token", url == f"{base}/?t={token}" and len(token) >= 22, started)

    photos = [os.path.join(tmp, "front.jpg"), os.path.join(tmp, "mark.jpg")]
    jpeg(photos[0], "navy", "400x300")
    jpeg(photos[1], "darkred", "3000x2200")  # over the picture size rule: kept reduced, its original aside
    fake = os.path.join(tmp, "notes.jpg")
    with open(fake, "w") as f:
        f.write("this is not a picture\n")

    options = webdriver.ChromeOptions()
    for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage", "--window-size=360,780",
              f"--user-data-dir={os.path.join(tmp, 'chromium')}"):
        options.add_argument(a)
    options.add_experimental_option("mobileEmulation", {
        "deviceMetrics": {"width": 360, "height": 740, "pixelRatio": 2.0},
        "userAgent": "Mozilla/5.0 (Linux; Android 13; Pixel 7) AppleWebKit/537.36 (KHTML, like Gecko) "
                     "Chrome/120.0 Mobile Safari/537.36"})
    service = Service(executable_path="/usr/bin/chromedriver")
    browser = webdriver.Chrome(service=service, options=options)
    wait = WebDriverWait(browser, 30)
    try:
        browser.get(url)
        wait.until(lambda b: len(b.find_elements(By.CSS_SELECTOR, "#objects .item")) == 12)
        expect("the token leaves the address bar", "t=" not in browser.current_url, browser.current_url)
        expect("the page fits a phone", browser.execute_script("return document.documentElement.scrollWidth") <= 360)
        if SHOTS:
            browser.save_screenshot(os.path.join(SHOTS, "phone-list.png"))

        browser.find_element(By.ID, "newObject").click()
        wait.until(EC.visibility_of_element_located((By.ID, "f-idxentry")))
        browser.find_element(By.ID, "f-idxentry").send_keys("Walnut writing box")
        Select(browser.find_element(By.ID, "f-category")).select_by_visible_text("Furniture")
        browser.find_element(By.ID, "f-material").send_keys("Walnut, brass fittings")
        browser.find_element(By.ID, "f-condition").send_keys("Lid warped")
        browser.find_element(By.ID, "save").click()
        wait.until(lambda b: b.find_element(By.ID, "title").text.startswith("Object "))
        number = browser.find_element(By.ID, "title").text.split()[-1]

        browser.find_element(By.ID, "camera").send_keys("\n".join(photos))
        wait.until(lambda b: len(b.find_elements(By.CSS_SELECTOR, "#photos img[alt^='Photo ']:not([alt='Photo being sent'])")) == 2)
        if SHOTS:
            browser.save_screenshot(os.path.join(SHOTS, "phone-object.png"))

        # A text file named .jpg: the phone says why, nothing is stored.
        before = picture_files(data)
        browser.find_element(By.ID, "camera").send_keys(fake)
        wait.until(lambda b: b.find_elements(By.CSS_SELECTOR, "#photos .photo.failed"))
        expect("the phone shows why", "not a picture" in browser.find_element(By.CSS_SELECTOR, "#photos .photo.failed .state").text)
        expect("nothing written for the text file", picture_files(data) == before)

        condition = browser.find_element(By.ID, "f-condition")
        condition.clear()
        condition.send_keys("Lid warped; one hinge replaced")
        browser.find_element(By.ID, "save").click()
        wait.until(lambda b: "Saved as object" in b.find_element(By.ID, "note").text)

        # A text the table cannot hold: refused with the reason, the object as it was.
        name = browser.find_element(By.ID, "f-idxentry")
        name.clear()
        name.send_keys("A name far longer than the name field of an object can hold " * 3)
        browser.find_element(By.ID, "save").click()
        wait.until(lambda b: b.find_element(By.ID, "note").get_attribute("class") == "bad")
        expect("the phone says the text is too long, naming the field", browser.find_element(By.ID, "note").text.startswith("Name:"),
               browser.find_element(By.ID, "note").text)
        if SHOTS:
            browser.save_screenshot(os.path.join(SHOTS, "phone-refused.png"))

        browser.find_element(By.ID, "back").click()
        wait.until(lambda b: len(b.find_elements(By.CSS_SELECTOR, "#objects .item")) == 13)
        browser.find_element(By.ID, "search").send_keys("writing box")
        wait.until(lambda b: len(b.find_elements(By.CSS_SELECTOR, "#objects .item")) == 1)
        expect("its thumbnail in the list", browser.find_elements(By.CSS_SELECTOR, "#objects .item img"))
    finally:
        browser.quit()

    # Straight to the API: each refusal written nowhere.
    status, body = request("GET", base + "/api/objects")
    expect("no token: 401", status == 401 and body["error"]["code"] == 401, (status, body))
    status, body = request("GET", base + "/api/objects?t=" + token[:-1] + "x")
    expect("a wrong token: 401", status == 401, status)
    status, body = request("GET", base + "/api/objects?q=writing%20box", token)
    listed = body.get("objects", [])
    expect("the object listed", status == 200 and len(listed) == 1 and listed[0]["pictures"] == 2, body)
    serial = listed[0]["id"] if listed else 0
    shown_before = request("GET", f"{base}/api/objects/{serial}", token)
    before = picture_files(data)
    status, body = request("POST", f"{base}/api/objects/{int(serial)}/pictures", token, os.urandom(60 * 1024 * 1024),
                           "image/jpeg")
    expect("60 MB: 413", status == 413, (status, body))
    status, body = request("PATCH", f"{base}/api/objects/{int(serial)}", token,
                           json.dumps({"condition": "漢字"}).encode(), "application/json")
    expect("a character the code page lacks: 400", status == 400, (status, body))
    status, body = request("POST", f"{base}/api/objects", token, b"{not json", "application/json")
    expect("not JSON: 400", status == 400, (status, body))
    status, body = request("PATCH", f"{base}/api/objects/999999", token, b"{}", "application/json")
    expect("no such object: 404", status == 404, (status, body))
    expect("nothing written by the refusals", picture_files(data) == before)
    expect("the object as the phone left it", request("GET", f"{base}/api/objects/{serial}", token) == shown_before)

    server.send_signal(signal.SIGTERM)
    try:
        expect("SIGTERM ends it", server.wait(timeout=20) == 0, server.stderr.read())
    except subprocess.TimeoutExpired:
        server.kill()
        expect("SIGTERM ends it", False)

    # The tables are the server's while it runs: read once it has stopped.
    rows = [o for o in objects(data) if o.get("idxentry", "").strip() == "Walnut writing box"]
    expect("the object in the table", len(rows) == 1, rows)
    if rows:
        o = rows[0]
        expect("its texts", o.get("material", "").strip() == "Walnut, brass fittings"
               and o.get("condition", "").strip() == "Lid warped; one hinge replaced"
               and o.get("category", "").strip() == "Furniture", o)
        images = [o.get(f"image{i}", "").strip() for i in range(1, 7)]
        expect("two pictures in its slots", all(images[:2]) and not any(images[2:]), images)
        expect("stored in the appraisal's folder", all(os.path.isfile(p) and p.startswith(os.path.join(data, "sample"))
                                                       for p in images[:2]), images)
        reduced = subprocess.run(["identify", "-format", "%w", images[1]], capture_output=True, text=True).stdout
        expect("the large photo kept reduced under the size rule", reduced and int(reduced) <= 2048, reduced)
        expect("its original kept aside", any("originals" in p for p in picture_files(data)), picture_files(data))
    # HTTPS: the certificate made on first use, the one whose fingerprint is told, kept for the next run.
    import hashlib
    import ssl
    fingerprints = []
    for run_ in range(2):
        port = free_port()
        secure = subprocess.Popen([CLI, "--data", data, "companion", "--appraisal", "Sample", "--listen",
                                   f"127.0.0.1:{port}", "--https"], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  text=True, env=env)
        line = secure.stdout.readline()
        try:
            told = json.loads(line)
        except ValueError:
            told = {}
            expect("HTTPS starts", False, line + secure.stderr.read())
        if told:
            expect("an https address", told["url"].startswith(f"https://127.0.0.1:{port}/?t="), told)
            context = ssl.create_default_context()
            context.check_hostname = False
            context.verify_mode = ssl.CERT_NONE
            with socket.create_connection(("127.0.0.1", port), timeout=20) as raw:
                with context.wrap_socket(raw) as tls:
                    der = tls.getpeercert(binary_form=True)
            seen = ":".join("%02X" % b for b in hashlib.sha256(der).digest())
            expect("the fingerprint told is the certificate's", seen == told.get("fingerprint"), (seen, told))
            fingerprints.append(seen)
            req = urllib.request.Request(f"https://127.0.0.1:{port}/api/objects")
            req.add_header("Authorization", "Bearer " + told["token"])
            with urllib.request.urlopen(req, context=context, timeout=20) as r:
                expect("the API over HTTPS", r.status == 200 and len(json.loads(r.read())["objects"]) == 13)
        secure.send_signal(signal.SIGTERM)
        secure.wait(timeout=20)
    expect("the certificate is kept", len(fingerprints) == 2 and fingerprints[0] == fingerprints[1], fingerprints)
    key = os.path.join(tmp, ".config", "curavel-cli", "companion-key.pem")
    expect("its key readable by its owner only", os.path.exists(key) and (os.stat(key).st_mode & 0o077) == 0,
           os.listdir(os.path.join(tmp, ".config")) if os.path.exists(os.path.join(tmp, ".config")) else tmp)

    # The next report prints it.
    pdf = os.path.join(tmp, "report.pdf")
    rc, out, err = clitest.run(CLI, "--data", data, "report", "--appraisal", "Sample", "--pdf", pdf)
    text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True).stdout
    expect("in the next report", rc == 0 and "Walnut writing box" in text, err)
    rc, out, err = clitest.run(CLI, "--data", data, "log", "show", "error")
    expect("the refused requests logged", "without the page's token" in out, out[-500:])

finish()
