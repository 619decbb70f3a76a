"""Runs every benchmark against its same-run baseline and writes the table into README.md.

Usage: run_benchmarks.py BUILD_DIR [--runs N] [--no-readme] [--before BUILD_DIR] [--only grid|find|analysis|load|start]

--before names a build of an earlier version: its grid figures are measured in the
same run, interleaved with this build's, for the rows that compare against it.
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


def add_samples(out, samples):
    """Adds each run in a benchmark program's JSON output to samples[name], in ms
    (repetitions' aggregates left out); returns the runs, for their counters."""
    runs = [b for b in json.loads(out)["benchmarks"] if b.get("run_type") != "aggregate"]
    for b in runs:
        scale = {"ns": 1e-6, "us": 1e-3, "ms": 1.0}[b["time_unit"]]
        samples.setdefault(b["run_name"], []).append(b["real_time"] * scale)
    return runs


def grid_run(build):
    """One run of every grid benchmark; returns {name: milliseconds}."""
    out = subprocess.run([os.path.join(build, "bench", "bench_grid"), "--benchmark_format=json",
                          "--benchmark_min_time=0.3"],
                         check=True, capture_output=True, text=True,
                         env=dict(os.environ, QT_QPA_PLATFORM="offscreen")).stdout
    samples = {}
    add_samples(out, samples)
    return {name: times[-1] for name, times in samples.items()}


def grid_figures(build, before, runs):
    """Medians over runs; with an earlier build, its runs alternate with this build's."""
    now, then = {}, {}
    for _ in range(runs):
        for name, ms in grid_run(build).items():
            now.setdefault(name, []).append(ms)
        if before:
            for name, ms in grid_run(before).items():
                then.setdefault(name, []).append(ms)
    return ({n: median(v) for n, v in now.items()}, {n: median(v) for n, v in then.items()},
            {n: spread(v) for n, v in now.items()})


def spread(values):
    """Half the distance between the quartiles (with few runs, the extremes), as a share of the median."""
    if len(values) < 2:
        return 0.0
    if len(values) < 4:
        return (max(values) - min(values)) / 2 / median(values)
    q = statistics.quantiles(values, n=4)
    return (q[2] - q[0]) / 2 / median(values)


def find_figures(build, rows, noise, runs):
    """Find bytes over a 1 GiB image, each row against one memchr over the same bytes."""
    samples = {}
    for _ in range(max(3, runs // 2)):
        out = subprocess.run([os.path.join(build, "bench", "bench_find"), "--benchmark_format=json",
                              "--benchmark_filter=BM_MemchrBaseline|BM_FindRareByte|BM_FindCommonBytes|BM_FindInZeros|BM_CountMatches"],
                             check=True, capture_output=True, text=True).stdout
        add_samples(out, samples)
    ms = {n: median(v) for n, v in samples.items()}
    base = ms["BM_MemchrBaseline"]
    for name, label in (("BM_FindRareByte", "a pattern whose first byte is rare"),
                        ("BM_FindCommonBytes", "a pattern of common bytes"),
                        ("BM_FindCommonBytesWildcard", "the same with ??"),
                        ("BM_FindInZeros", "a mostly-zero pattern in a file of zeros")):
        if name in ms:
            rows.append(("Find bytes over 1 GiB, match at the end: %s" % label, "one memchr over the same bytes",
                         ms[name], base, "ms", 3.0))
    if "BM_CountMatches" in ms:
        rows.append(("Counting the matches over 1 GiB (match i of n), three matches", "one memchr over the same bytes",
                     ms["BM_CountMatches"], base, "ms", 1.5))
    noise.update({"find " + n[3:]: spread(v) for n, v in samples.items()})


def analysis_figures(build, rows, noise, runs):
    """The file map of 1 GiB against one memchr over the same bytes; a width guess and the tile formats' scores over 64 KiB against one memcpy."""
    samples = {}
    for _ in range(max(3, runs // 2)):
        out = subprocess.run([os.path.join(build, "bench", "bench_analysis"), "--benchmark_format=json"],
                             check=True, capture_output=True, text=True).stdout
        add_samples(out, samples)
    ms = {n: median(v) for n, v in samples.items()}
    base = ms["BM_MemchrBaseline"]
    rows.append(("File map of a 1 GiB image in 1,000 slices (fill, text, random bytes, pictures), two threads",
                 "one memchr over the same bytes", ms["BM_MapFile/2"], base, "ms", 2.0))
    rows.append(("  the same on one thread", "one memchr over the same bytes", ms["BM_MapFile/1"], base, "ms", None))
    rows.append(("Width guess over 64 KiB around a picture, widths 1 to 512, one core", "one memcpy of the same 64 KiB",
                 1000 * ms["BM_GuessWidth"], 1000 * ms["BM_MemcpyBaseline"], "µs", "at most 100,000 µs"))
    rows.append(("  the tile formats' scores over the same 64 KiB (NES tiles), one core", "one memcpy of the same 64 KiB",
                 1000 * ms["BM_ScorePresets"], 1000 * ms["BM_MemcpyBaseline"], "µs",
                 "with the width guess at most 100,000 µs"))
    noise.update({"analysis " + n[3:]: spread(v) for n, v in samples.items()})


def write_file(path, size):
    with open(path, "wb") as f:
        block = os.urandom(1 << 20)
        for _ in range(size >> 20):
            f.write(block)


def load_figures(build, tmp, runs, rows, noise):
    probe = os.path.join(build, "bench", "tessarin_first_paint")
    reader = os.path.join(build, "bench", "bench_read")
    offscreen = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    for size, label in ((GIB // 2, "512 MiB"), (GIB, "1 GiB")):
        big = os.path.join(tmp, "big.bin")
        write_file(big, size)
        subprocess.run(["cat", big], stdout=subprocess.DEVNULL, check=True)  # warm the page cache
        big_ms, plain_ms, cat_ms, peaks = [], [], [], []
        for _ in range(max(3, runs // 2)):
            ms, rss = first_paint_ms(probe, [big], offscreen)
            big_ms.append(ms)
            peaks.append(rss)
            plain_ms.append(float(run_child([reader, big, "plain"])[0]))
            start = time.monotonic()
            subprocess.run(["cat", big], stdout=subprocess.DEVNULL, check=True)
            cat_ms.append((time.monotonic() - start) * 1000)
        os.remove(big)
        rows.append(("Start to first painted grid, %s file, page cache warm" % label,
                     "plain read() into a fresh buffer", median(big_ms), median(plain_ms), "ms", 0.75))
        rows.append(("  the same, against `cat FILE >/dev/null`", "cat", median(big_ms), median(cat_ms), "ms", 3.0))
        rows.append(("Peak memory after loading the %s file" % label, "the file's size",
                     median(peaks) / 1024, size / (1 << 20), "MiB", None))
        noise["load %s" % label] = spread(big_ms)
        noise["plain read %s" % label] = spread(plain_ms)


def drop_cached(path):
    """Drops the file's pages from the page cache: the next read comes from the disk."""
    fd = os.open(path, os.O_RDONLY)
    try:
        os.fsync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


def large_figures(build, tmp, runs, rows, noise):
    """Files read on demand: first frames of a 16 GiB sparse file and of 1.5 GiB, Goto in a
    16 GiB image, its resident memory scrolled end to end, and find streamed from a file."""
    probe = os.path.join(build, "bench", "tessarin_first_paint")
    offscreen = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    small, sparse, big = (os.path.join(tmp, n) for n in ("small.bin", "sparse.img", "big.bin"))
    write_file(small, 1 << 20)
    with open(sparse, "wb") as f:
        f.truncate(16 * GIB)
        f.write(os.urandom(1 << 20))
    for cold, label in ((False, "warm"), (True, "cold")):
        sparse_ms, small_ms = [], []
        for _ in range(runs):
            for path, times in ((sparse, sparse_ms), (small, small_ms)):
                if cold:
                    drop_cached(path)
                times.append(first_paint_ms(probe, [path], offscreen)[0])
        rows.append(("Start to first painted grid, 16 GiB sparse file, page cache %s" % label,
                     "the same for a 1 MiB file", median(sparse_ms), median(small_ms), "ms", 1.2))
        noise["first frame 16 GiB %s" % label] = spread(sparse_ms)
    write_file(big, 3 * GIB // 2)
    big_ms, head_ms = [], []
    for _ in range(max(3, runs // 2)):
        drop_cached(big)
        big_ms.append(first_paint_ms(probe, [big], offscreen)[0])
        drop_cached(big)
        start = time.monotonic()
        subprocess.run(["head", "-c", str(64 << 20), big], stdout=subprocess.DEVNULL, check=True)
        head_ms.append((time.monotonic() - start) * 1000)
    rows.append(("Start to first painted grid, 1.5 GiB file, page cache cold", "`head -c 64M FILE`, cold",
                 median(big_ms), median(head_ms), "ms", 3.0))
    noise["first frame 1.5 GiB cold"] = spread(big_ms)
    for path in (small, sparse, big):
        os.remove(path)

    out = subprocess.run([os.path.join(build, "bench", "bench_large_file"), "--benchmark_format=json",
                          "--benchmark_repetitions=%d" % max(3, runs // 2)],
                         check=True, capture_output=True, text=True, env=offscreen).stdout
    samples, rss, find_peak = {}, [], []
    for b in add_samples(out, samples):
        if b["run_name"].startswith("BM_FindThroughTheImage"):
            find_peak.append(b["peak_rss_mib"])
        elif "rss_mib" in b:
            rss.append(b["rss_mib"])
    us = {n: 1000 * median(v) for n, v in samples.items()}
    rows.append(("Goto a place not read yet in a 16 GiB image, then a scroll step",
                 "the same moves to places read (new labels too), and a read of the blocks shown",
                 us["BM_GotoUnreadPlaceThenStep"], us["BM_MovesInReadBlocksPlusTheBlocksShown"], "µs", 1.1))
    rows.append(("Resident memory after scrolling the 16 GiB image end to end and back (8,000 moves, each painted)",
                 "", median(rss), 400, "MiB", "below 400 MiB"))
    rows.append(("Peak resident memory of the window through a find over the whole 16 GiB image", "",
                 median(find_peak), 400, "MiB", "below 400 MiB"))
    noise["goto unread"] = spread(samples["BM_GotoUnreadPlaceThenStep"])

    out = subprocess.run([os.path.join(build, "bench", "bench_find"), "--benchmark_format=json",
                          "--benchmark_filter=Memchr|StreamCommonBytesFile", "--benchmark_repetitions=%d" % max(3, runs // 2)],
                         check=True, capture_output=True, text=True).stdout
    samples = {}
    add_samples(out, samples)
    ms = {n: median(v) for n, v in samples.items()}
    base = ms["BM_MemchrBaseline"]
    rows.append(("Find over 1 GiB read from a file a chunk at a time, common bytes, two threads",
                 "one memchr over the same bytes", ms["BM_StreamCommonBytesFile/1/real_time"], base, "ms", 1.5))
    rows.append(("  the same on one thread", "one memchr over the same bytes",
                 ms["BM_StreamCommonBytesFile/0/real_time"], base, "ms", None))


def start_figures(build, tmp, runs, rows, noise):
    probe = os.path.join(build, "bench", "tessarin_first_paint")
    bare = os.path.join(build, "bench", "bare_window_first_paint")
    xvfb, display = start_xvfb(tmp)
    try:
        xenv = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=tmp)
        small = os.path.join(ROOT, "examples", "sprites.bin")
        app_ms, bare_ms, app_out, bare_out = [], [], [], []
        for _ in range(runs):
            for binary, args, inside, outside in ((probe, [small], app_ms, app_out), (bare, [], bare_ms, bare_out)):
                start = time.monotonic()
                ms, _ = first_paint_ms(binary, args, xenv)
                outside.append((time.monotonic() - start) * 1000)
                inside.append(ms)
    finally:
        xvfb.terminate()
        xvfb.wait()
    rows.append(("Start to first painted grid, small file, under Xvfb", "a bare Qt window showing nothing",
                 median(app_ms), median(bare_ms), "ms", 1.2))
    rows.append(("  the same, timed from outside (spawn to the painted frame's report)", "the same for the bare window",
                 median(app_out), median(bare_out), "ms", 1.2))
    noise["start"] = spread(app_ms)
    noise["bare start"] = spread(bare_ms)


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
    before = sys.argv[sys.argv.index("--before") + 1] if "--before" in sys.argv else None
    only = sys.argv[sys.argv.index("--only") + 1] if "--only" in sys.argv else None
    write_readme = "--no-readme" not in sys.argv and only is None
    rows, noise = [], {}

    if only in (None, "grid"):
        g, old, spreads = grid_figures(build, before, runs)
        fill, paint = g["BM_FillBaseline"], g["BM_FullPaint"]
        noise.update({"grid " + n[3:]: v for n, v in spreads.items()})
        rows.append(("Full paint of the largest grid (6 stretched columns, 180 rows, labels)",
                     "one QImage::fill of the same image", paint, fill, "ms", 3.0))
        rows.append(("One scroll step (position + 1 to repainted image)", "the full paint above",
                     g["BM_ScrollStep"], paint, "ms", 1.1))
        if old:
            rows.append(("One scroll step through to the picture in the window (paint, then the window's copy)",
                         "the same step in the earlier build (same run)", g["BM_ScrollFrame"], old["BM_ScrollFrame"],
                         "ms", 0.85))
            rows.append(("  the same, against the earlier build's paint into the image alone",
                         "the full paint of the earlier build", g["BM_ScrollFrame"], old["BM_FullPaint"], "ms", None))
        small_fill, small_paint = g["BM_FillBaselineSmallestZoom"], g["BM_FullPaintSmallestZoom"]
        rows.append(("Full paint zoomed all the way out (the same window: 6 stretched columns, over 2,100 rows of 1 pixel)",
                     "one QImage::fill of the same image", small_paint, small_fill, "ms", 3.0))
        rows.append(("  one scroll step there", "the full paint zoomed out", g["BM_ScrollStepSmallestZoom"],
                     small_paint, "ms", 1.1))
        rows.append(("One edited cell during a drag (move event to repainted image)", "the full paint above",
                     g["BM_EditCellDuringDrag"], paint, "ms", 1.1))
        rows.append(("1,000 queued Down keys until the last picture is in the image", "1,000 scroll steps",
                     g["BM_ThousandQueuedDownKeys"], 1000 * g["BM_ScrollStep"], "ms", 1.0))
        for zoom, label in (("", "zoomed all the way out (cells of 1 pixel, 231 bytes in view)"),
                            ("ActualSize", "at 100 % (cells of 12 pixels and lines, 18 bytes in view)")):
            picture_fill, picture_paint = g["BM_FillBaselinePicture" + zoom], g["BM_FullPaintPicture" + zoom]
            rows.append(("Full paint of a picture 4096 bytes across in a maximised window (1920 x 1050 grid), %s" % label,
                         "one QImage::fill of the same image", picture_paint, picture_fill, "ms", 2.0))
            rows.append(("  one pan step there (Right key to repainted image)", "the full paint of that picture",
                         g["BM_PanStepPicture" + zoom], picture_paint, "ms", 1.1))
        # The same picture in colour, each paint against a fill of its own.
        for name, label in (
                ("PlanarPicture", "4 bit planes (Planes 4) 1 MiB apart, VGA palette, zoomed all the way out "
                                  "(cells of 1 pixel, 231 byte places of each plane in view)"),
                ("PlanarPictureActualSize", "the same at 100 % (cells of 12 pixels and lines, 18 byte places)"),
                ("PackedPicture", "8 bits a pixel (Packed 8), VGA 256 palette, zoomed all the way out "
                                  "(cells of 1 pixel, 1,844 bytes in view)"),
                ("PackedPictureActualSize", "the same at 100 % (cells of 12 pixels and lines, 142 bytes)")):
            rows.append(("Full paint of that picture in colour: %s" % label, "one QImage::fill of the same image",
                         g["BM_FullPaint" + name], g["BM_FillBaseline" + name], "ms", 3.0))
        # A sheet of planar tiles in the same window, painted and scrolled.
        for zoom, label in (("", "zoomed all the way out (cells of 1 pixel)"),
                            ("ActualSize", "at 100 % (cells of 12 pixels and lines)")):
            tiles_fill, tiles_paint = g["BM_FillBaselineTiles" + zoom], g["BM_FullPaintTiles" + zoom]
            rows.append(("Full paint of a maximised window of 4 bpp planar tiles (SNES 4 bpp, 240 tiles across, "
                         "VGA palette), %s" % label, "one QImage::fill of the same image", tiles_paint, tiles_fill,
                         "ms", 3.0))
            rows.append(("  one scroll step there (Down key to repainted image)", "the full paint of those tiles",
                         g["BM_ScrollStepTiles" + zoom], tiles_paint, "ms", 1.1))

    if only in (None, "find"):
        find_figures(build, rows, noise, runs)

    if only in (None, "analysis"):
        analysis_figures(build, rows, noise, runs)

    tmp = tempfile.mkdtemp(prefix="tessarin-bench-")
    try:
        if only in (None, "load"):
            load_figures(build, tmp, runs, rows, noise)
        if only in (None, "start"):
            start_figures(build, tmp, runs, rows, noise)
        if only in (None, "large"):
            large_figures(build, tmp, runs, rows, noise)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)

    machine = "%s, %d cores, %s" % (platform.machine(), os.cpu_count(), cpu_model())
    lines = ["| Figure | Baseline (same run) | Figure median | Baseline median | Ratio | Target |",
             "|---|---|---|---|---|---|"]
    for name, base, value, ref, unit, target in rows:
        if unit == "MiB" and isinstance(target, str):
            ratio, tgt = "", target
        elif unit == "MiB":
            ratio = "%+.0f MiB" % (value - ref)
            tgt = "at most +48 MiB"
        else:
            ratio = "%.2f×" % (value / ref)
            tgt = target if isinstance(target, str) else "≤ %.2g×" % target if target else ""
        lines.append("| %s | %s | %.2f %s | %.2f %s | %s | %s |" % (name, base, value, unit, ref, unit, ratio, tgt))
    table = "\n".join(lines)
    worst = max(noise.values()) if noise else 0.0
    stamp = ("Measured %s on %s (load average %.1f at the end); medians of %d runs, interleaved with their "
             "baselines. Noise: the half interquartile range of a figure was up to %.0f %% of its median. "
             "Produced by `bench/run_benchmarks.sh`." % (
                 datetime.date.today().isoformat(), machine, os.getloadavg()[0], runs, 100 * worst))
    print(table)
    print(stamp)
    for name, v in sorted(noise.items()):
        print("noise %-28s %4.0f %%" % (name, 100 * v))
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
