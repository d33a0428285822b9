"""What installing gives: `cmake --install` into a staging folder, and the
Debian package and the RPM that CPack makes from the same build (ZUN_BUILD_DIR,
packaged by the package_build test into ZUN_PACKAGES_DIR), all hold the
program, its icons in the hicolor theme, its desktop entry and its manual
page; the packages' dependencies come from the binary, lintian and rpmlint
find no error (nor, lintian, a warning), and the installed program answers
--help and --version without starting.
"""
import gzip
import os
import pathlib
import re
import shutil
import struct
import subprocess
import tempfile
import unittest

HERE = pathlib.Path(__file__).parent
BUILD = pathlib.Path(os.environ.get("ZUN_BUILD_DIR", ""))
PACKAGES = pathlib.Path(os.environ.get("ZUN_PACKAGES_DIR", ""))
VERSION = os.environ.get("ZUN_VERSION", "")
APP_ID = "com.tarnwelldata.zun"
PROGRAM = "tnw-zun-desktop"
ICON_SIZES = (16, 24, 32, 48, 64, 128, 256)


def configured_prefix():
    for line in (BUILD / "CMakeCache.txt").read_text().splitlines():
        if line.startswith("CMAKE_INSTALL_PREFIX:"):
            return line.split("=", 1)[1]
    raise AssertionError("no CMAKE_INSTALL_PREFIX in the build's cache")


def desktop_entry(path):
    lines = path.read_text().splitlines()
    assert lines[0] == "[Desktop Entry]", lines[0]
    return dict(line.split("=", 1) for line in lines[1:] if line)


def png_size(path):
    data = path.read_bytes()
    assert data.startswith(b"\x89PNG\r\n\x1a\n"), f"{path} is no PNG"
    return struct.unpack_from(">II", data, 16)


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs)


@unittest.skipUnless(VERSION and BUILD.is_dir() and PACKAGES.is_dir(),
                     "ZUN_BUILD_DIR, ZUN_PACKAGES_DIR and ZUN_VERSION are not set (run through CTest)")
class InstallTest(unittest.TestCase):
    def setUp(self):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="zun-install-"))
        self.addCleanup(shutil.rmtree, self.folder, ignore_errors=True)

    def assertInstalled(self, root, prefix):
        """The installed files under root (the staging folder or the package's
        tree), for a program that runs from prefix."""
        program = root / prefix.lstrip("/") / "bin" / PROGRAM
        self.assertTrue(os.access(program, os.X_OK), f"{program} is an executable")
        # Where the program looks for its web-process extension, from its own folder.
        extension = program.parent / "../lib/tnw-zun-desktop/web-process/zun-web-process.so"
        self.assertTrue(extension.is_file(), f"{extension} is installed")
        share = root / prefix.lstrip("/") / "share"
        # The Korean message catalog, where the program looks from its own folder.
        catalog = program.parent / "../share/locale/ko/LC_MESSAGES" / f"{PROGRAM}.mo"
        self.assertEqual(catalog.read_bytes()[:4], b"\xde\x12\x04\x95", f"{catalog} is a compiled catalog")
        for size in ICON_SIZES:
            icon = share / f"icons/hicolor/{size}x{size}/apps/{APP_ID}.png"
            self.assertEqual(png_size(icon), (size, size), icon)

        entry_file = share / "applications" / f"{APP_ID}.desktop"
        validated = subprocess.run(["desktop-file-validate", str(entry_file)], capture_output=True, text=True)
        self.assertEqual((validated.returncode, validated.stdout), (0, ""))
        entry = desktop_entry(entry_file)
        self.assertEqual(entry["Exec"], f"{prefix}/bin/{PROGRAM} %u")
        self.assertEqual(entry["MimeType"], "x-scheme-handler/tnwzun;x-scheme-handler/zun;")
        self.assertEqual((entry["Name"], entry["Icon"], entry["StartupWMClass"]), ("Tarnwell Zun", APP_ID, APP_ID))
        self.assertIn("Network", entry["Categories"].split(";"))
        for key in ("Comment", "GenericName", "Keywords"):
            self.assertTrue(entry.get(key), f"the entry has a {key}")
        self.assertIn("Lumeno", entry["Keywords"].split(";"))

        # The manual page's header: name, section, a date and the version.
        page = gzip.decompress((share / "man/man1" / f"{PROGRAM}.1.gz").read_bytes()).decode()
        header = re.match(r'\.TH TNW-ZUN-DESKTOP 1 "(\d{4}-\d{2}-\d{2})" "Tarnwell Zun ([^"]+)"', page)
        self.assertTrue(header, page.splitlines()[0])
        self.assertEqual(header.group(2), VERSION)

        # Answered at once, with no display to open and no copy to reach.
        for argument, expected in (("--version", f"{PROGRAM} {VERSION}\n"), ("--help", "Usage: tnw-zun-desktop [LINK]")):
            answered = subprocess.run([str(program), argument], capture_output=True, text=True, timeout=30,
                                      env={"PATH": "/usr/bin:/bin", "HOME": str(self.folder)})
            self.assertEqual((answered.returncode, answered.stderr), (0, ""), argument)
            self.assertTrue(answered.stdout.startswith(expected), answered.stdout)
        self.assertFalse((self.folder / ".local").exists(), "the program wrote nothing for the user")

    def test_cmake_install_into_a_staging_folder(self):
        # DESTDIR keeps the configured prefix; --prefix replaces it, and the
        # desktop entry follows the program to where it is put.
        staged = self.folder / "destdir"
        run("cmake", "--install", str(BUILD), env=dict(os.environ, DESTDIR=str(staged)))
        self.assertInstalled(staged, configured_prefix())

        moved = self.folder / "prefix"
        run("cmake", "--install", str(BUILD), "--prefix", str(moved))
        self.assertInstalled(pathlib.Path("/"), str(moved))

    def test_debian_package(self):
        architecture = run("dpkg", "--print-architecture").stdout.strip()
        package = PACKAGES / f"{PROGRAM}_{VERSION}_{architecture}.deb"
        fields = run("dpkg-deb", "--field", str(package), "Package", "Version", "Depends").stdout
        fields = dict(line.split(": ", 1) for line in fields.splitlines())
        self.assertEqual((fields["Package"], fields["Version"]), (PROGRAM, VERSION))
        depends = [alternative.split()[0] for alternative in fields["Depends"].split(", ")]
        for library in ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libcurl4", "libsodium23"):
            self.assertIn(library, depends)

        tree = self.folder / "tree"
        run("dpkg-deb", "--extract", str(package), str(tree))
        self.assertInstalled(tree, "/usr")

        report = subprocess.run(["lintian", "--fail-on", "error,warning", "--tag-display-limit", "0", str(package)],
                                capture_output=True, text=True)
        self.assertEqual(report.returncode, 0, report.stdout + report.stderr)

    def test_rpm_beside_the_debian_package(self):
        machine = run("uname", "-m").stdout.strip()
        package = PACKAGES / f"{PROGRAM}-{VERSION}-1.{machine}.rpm"
        self.assertTrue(package.is_file(), f"{package} is built")
        query = lambda *what: run("rpm", "--query", "--package", *what, str(package)).stdout
        self.assertEqual(query("--queryformat", "%{NAME} %{VERSION}"), f"{PROGRAM} {VERSION}")
        # rpmbuild's automatic requires, from the binary's libraries.
        requires = query("--requires").splitlines()
        for library in ("libgtk-3.so.0", "libwebkit2gtk-4.1.so.0", "libcurl.so.4", "libsodium.so.23"):
            self.assertTrue(any(line.startswith(library) for line in requires), f"{library} in {requires}")

        # The same files as the Debian package.
        architecture = run("dpkg", "--print-architecture").stdout.strip()
        deb_files = {line.split()[-1].lstrip(".").rstrip("/") for line in
                     run("dpkg-deb", "--contents", str(PACKAGES / f"{PROGRAM}_{VERSION}_{architecture}.deb"))
                     .stdout.splitlines() if not line.startswith("d")}
        rpm_files = {line.split(" ", 1)[1] for line in
                     query("--queryformat", "[%{FILEMODES:perms} %{FILENAMES}\\n]").splitlines()
                     if not line.startswith("d") and "/.build-id/" not in line}
        self.assertEqual(rpm_files, deb_files)

        tree = self.folder / "rpm-tree"
        tree.mkdir()
        cpio = subprocess.run(f"rpm2cpio {package} | cpio -idm --quiet", shell=True, cwd=tree,
                              capture_output=True, text=True)
        self.assertEqual(cpio.returncode, 0, cpio.stderr)
        self.assertInstalled(tree, "/usr")

        report = subprocess.run(["rpmlint", "--config", str(HERE / "rpmlint.toml"), str(package)],
                                capture_output=True, text=True)
        self.assertRegex(report.stdout, r"\b0 errors, 0 warnings\b", report.stdout + report.stderr)


if __name__ == "__main__":
    unittest.main()
