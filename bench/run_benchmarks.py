"""Runs every benchmark against its same-run baseline and writes the table into README.md.

Usage: run_benchmarks.py BUILD_DIR [--runs N] [--no-readme]
"""
import datetime
import json
import os
import platform
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
GIB = 1 << 30


def median(values):
    return statistics.median(values)


def run_child(cmd, env=None):
    """Runs cmd; returns (stdout, wall seconds, peak resident KiB)."""
    start = time.monotonic()
    proc = subprocess.Popen(cmd, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, env=env)
    out = proc.stdout.read().decode()
    _, status, usage = os.wait4(proc.pid, 0)
    wall = time.monotonic() - start
    if os.waitstatus_to_exitcode(status) != 0:
        raise RuntimeError("%s failed" % cmd)
    return out, wall, usage.ru_maxrss


def first_paint_ms(binary, args, env):
    out, _, rss = run_child([binary] + args, env)
    m = re.search(r"first_paint_ms ([0-9.]+)", out)
    if not m:
        raise RuntimeError("no first paint from %s" % binary)
    return float(m.group(1)), rss


def grid_figures(build, runs):
    out = subprocess.run([os.path.join(build, "bench", "bench_grid"), "--benchmark_format=json",
                          "--benchmark_repetitions=%d" % runs, "--benchmark_min_time=0.3"],
                         check=True, capture_output=True, text=True,
                         env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout
    data = json.loads(out)
    times = {}
    for b in data["benchmarks"]:
        if b.get("run_type") == "aggregate":
            continue
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0}[b["time_unit"]]
        times.setdefault(b["run_name"], []).append(b["real_time"] * scale)
    return {name: median(v) for name, v in times.items()}


def start_xvfb(tmp):
    r, w = os.pipe()
    proc = subprocess.Popen(["Xvfb", "-displayfd", str(w), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(w,), stderr=subprocess.DEVNULL)
    os.close(w)
    display = b""
    while not display.endswith(b"\n"):
        chunk = os.read(r, 16)
        if not chunk:
            raise RuntimeError("Xvfb did not start")
        display += chunk
    os.close(r)
    return proc, ":" + display.decode().strip()


def main():
    build = sys.argv[1]
    runs = int(sys.argv[sys.argv.index("--runs") + 1]) if "--runs" in sys.argv else 7
    write_readme = "--no-readme" not in sys.argv
    rows = []

    g = grid_figures(build, runs)
    fill, paint = g["BM_FillBaseline"], g["BM_FullPaint"]
    rows.append(("Full paint of the largest grid (6 stretched columns, 180 rows, labels)",
                 "one QImage::fill of the same image", paint, fill, "ms", 3.0))
    rows.append(("One scroll step (position + 1 to repainted image)", "the full paint above",
                 g["BM_ScrollStep"], paint, "ms", 1.1))
    rows.append(("One edited cell during a drag (move event to repainted image)", "the full paint above",
                 g["BM_EditCellDuringDrag"], paint, "ms", 1.1))
    rows.append(("1,000 queued Down keys until the last picture is in the image", "1,000 scroll steps",
                 g["BM_ThousandQueuedDownKeys"], 1000 * g["BM_ScrollStep"], "ms", 1.0))

    tmp = tempfile.mkdtemp(prefix="tessarin-bench-")
    try:
        big = os.path.join(tmp, "big.bin")
        one = os.path.join(tmp, "one.bin")
        with open(big, "wb") as f:
            block = os.urandom(1 << 20)
            for _ in range(GIB >> 20):
                f.write(block)
        with open(one, "wb") as f:
            f.write(b"\x5a")
        probe = os.path.join(build, "bench", "tessarin_first_paint")
        bare = os.path.join(build, "bench", "bare_window_first_paint")
        reader = os.path.join(build, "bench", "bench_read")
        offscreen = dict(os.environ, QT_QPA_PLATFORM="offscreen")
        subprocess.run(["cat", big], stdout=subprocess.DEVNULL, check=True)  # warm the page cache

        big_ms, one_ms, plain_ms, cat_ms, peaks = [], [], [], [], []
        for _ in range(max(3, runs // 2)):
            ms, rss = first_paint_ms(probe, [big], offscreen)
            big_ms.append(ms)
            peaks.append(rss)
            one_ms.append(first_paint_ms(probe, [one], offscreen)[0])
            plain_ms.append(float(run_child([reader, big, "plain"])[0]))
            start = time.monotonic()
            subprocess.run(["cat", big], stdout=subprocess.DEVNULL, check=True)
            cat_ms.append((time.monotonic() - start) * 1000)
        baseline = median(plain_ms) + median(one_ms)
        rows.append(("Start to first painted grid, 1 GiB file, page cache warm",
                     "plain read() into a fresh buffer + start-up with a 1-byte file",
                     median(big_ms), baseline, "ms", 1.1))
        rows.append(("  the same, against `cat FILE >/dev/null`", "cat", median(big_ms), median(cat_ms), "ms", None))
        peak_mib = median(peaks) / 1024
        rows.append(("Peak memory after loading the 1 GiB file", "the file's size",
                     peak_mib, GIB / (1 << 20), "MiB", None))

        xvfb, display = start_xvfb(tmp)
        try:
            xenv = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=tmp)
            small = os.path.join(ROOT, "examples", "sprites.bin")
            app_ms = [first_paint_ms(probe, [small], xenv)[0] for _ in range(runs)]
            bare_ms = [first_paint_ms(bare, [], xenv)[0] for _ in range(runs)]
        finally:
            xvfb.terminate()
            xvfb.wait()
        rows.append(("Start to first painted grid, small file, under Xvfb", "a bare Qt window showing nothing",
                     median(app_ms), median(bare_ms), "ms", 1.3))
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

    machine = "%s, %d cores, %s" % (platform.machine(), os.cpu_count(), cpu_model())
    lines = ["| Figure | Baseline (same run) | Figure median | Baseline median | Ratio | Target |",
             "|---|---|---|---|---|---|"]
    for name, base, value, ref, unit, target in rows:
        if unit == "MiB":
            ratio = "+%.0f MiB" % (value - ref)
            tgt = "at most +48 MiB"
        else:
            ratio = "%.2f×" % (value / ref)
            tgt = "≤ %.1f×" % target if target else ""
        lines.append("| %s | %s | %.2f %s | %.2f %s | %s | %s |" % (name, base, value, unit, ref, unit, ratio, tgt))
    table = "\n".join(lines)
    stamp = "Measured %s on %s; medians of %d runs. Produced by `bench/run_benchmarks.sh`." % (
        datetime.date.today().isoformat(), machine, runs)
    print(table)
    print(stamp)
    if write_readme:
        readme = os.path.join(ROOT, "README.md")
        text = open(readme).read()
        block = "<!-- performance:begin -->\n%s\n\n%s\n<!-- performance:end -->" % (table, stamp)
        text = re.sub(r"<!-- performance:begin -->.*?<!-- performance:end -->", lambda _: block, text, flags=re.S)
        open(readme, "w").write(text)


def cpu_model():
    try:
        for line in open("/proc/cpuinfo"):
            if line.startswith("model name"):
                return line.split(":", 1)[1].strip()
    except OSError:
        pass
    return "unknown CPU"


if __name__ == "__main__":
    main()
