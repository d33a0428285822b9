"""The signed apt repository that packaging/linux/make-apt-repository makes,
as a user's apt meets it: the built Debian package (ZUN_PACKAGES_DIR) and the
same package re-versioned as the next release, in a repository signed with a
key made for the test, read by an apt of the test's own (its configuration,
sources, keys, lists, cache and package status in a temporary folder; the
machine's apt is never touched) through the repository's own .sources file.
"""
import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

PACKAGES = pathlib.Path(os.environ.get("ZUN_PACKAGES_DIR", ""))
SOURCE = pathlib.Path(os.environ.get("ZUN_SOURCE_DIR", ""))
VERSION = os.environ.get("ZUN_VERSION", "")
PROGRAM = "tnw-zun-desktop"
NEXT = "0.1.8"


def run(*command, **kwargs):
    return subprocess.run(command, check=True, capture_output=True, text=True, **kwargs)


class Keyring:
    """A gpg home of its own with one signing key and no passphrase."""

    def __init__(self, folder, name):
        self.home = folder / f"gnupg-{name}"
        self.home.mkdir(mode=0o700)
        self.env = dict(os.environ, GNUPGHOME=str(self.home))
        run("gpg", "--batch", "--pinentry-mode", "loopback", "--passphrase", "", "--quick-generate-key",
            f"Tarnwell Zun {name} archive <{name}@archive.example>", "ed25519", "sign", "1d", env=self.env)
        self.fingerprint = next(line.split(":")[9] for line in run(
            "gpg", "--batch", "--with-colons", "--list-secret-keys", env=self.env).stdout.splitlines()
            if line.startswith("fpr:"))

    def close(self):
        subprocess.run(["gpgconf", "--kill", "all"], env=self.env, capture_output=True)


class Apt:
    """apt-get and apt-cache with every folder in `root`."""

    def __init__(self, root):
        self.root = root
        for folder in ("etc/apt.conf.d", "etc/sources.list.d", "etc/trusted.gpg.d", "etc/preferences.d",
                       "state/lists/partial", "cache/archives/partial", "log"):
            (root / folder).mkdir(parents=True)
        (root / "status").write_text("")
        config = root / "apt.conf"
        # Read first (APT_CONFIG), so the machine's apt.conf.d is never read.
        config.write_text("".join(f'{key} "{value}";\n' for key, value in (
            ("Dir::Etc", root / "etc"), ("Dir::Etc::Parts", root / "etc/apt.conf.d"),
            ("Dir::Etc::SourceList", root / "etc/sources.list"), ("Dir::Etc::SourceParts", root / "etc/sources.list.d"),
            ("Dir::State", root / "state"), ("Dir::State::status", root / "status"), ("Dir::Cache", root / "cache"),
            ("Dir::Log", root / "log"), ("Acquire::Languages", "none"),
            ("APT::Sandbox::User", "root"))))  # as root: no drop to _apt, who cannot read the test's folder
        self.env = dict(os.environ, APT_CONFIG=str(config), LC_ALL="C")

    def sources(self, text):
        (self.root / "etc/sources.list.d/tarnwell-zun.sources").write_text(text)

    def __call__(self, *command, cwd=None):
        return subprocess.run(command, capture_output=True, text=True, env=self.env, cwd=cwd, timeout=120)

    def candidate(self):
        policy = self("apt-cache", "policy", PROGRAM).stdout
        return next((line.split(":", 1)[1].strip() for line in policy.splitlines()
                     if line.strip().startswith("Candidate:")), None)


@unittest.skipUnless(VERSION and PACKAGES.is_dir() and SOURCE.is_dir(),
                     "ZUN_PACKAGES_DIR, ZUN_SOURCE_DIR and ZUN_VERSION are not set (run through CTest)")
class AptRepositoryTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = pathlib.Path(tempfile.mkdtemp(prefix="zun-apt-"))
        cls.addClassCleanup(shutil.rmtree, cls.folder, ignore_errors=True)
        cls.key = Keyring(cls.folder, "release")
        cls.addClassCleanup(cls.key.close)
        cls.other_key = Keyring(cls.folder, "other")
        cls.addClassCleanup(cls.other_key.close)
        architecture = run("dpkg", "--print-architecture").stdout.strip()
        built = PACKAGES / f"{PROGRAM}_{VERSION}_{architecture}.deb"
        cls.packages = [built, cls.reversioned(built, NEXT)]
        cls.repository = cls.make_repository("repository", cls.key)

    @classmethod
    def reversioned(cls, package, version):
        """The package as the next release: the same files, the control file's Version changed."""
        tree = cls.folder / f"tree-{version}"
        run("dpkg-deb", "--raw-extract", str(package), str(tree))
        control = tree / "DEBIAN/control"
        control.write_text("".join(f"Version: {version}\n" if line.startswith("Version:") else line
                                   for line in control.read_text().splitlines(keepends=True)))
        result = cls.folder / f"{PROGRAM}_{version}.deb"
        run("dpkg-deb", "--root-owner-group", "--build", str(tree), str(result))
        return result

    @classmethod
    def make_repository(cls, name, keyring):
        out = cls.folder / name
        run(str(SOURCE / "packaging/linux/make-apt-repository"), "--key", keyring.fingerprint,
            "--url", f"file:{out}", str(out), *map(str, cls.packages), env=keyring.env)
        return out

    def apt(self):
        apt = Apt(pathlib.Path(tempfile.mkdtemp(prefix="apt-", dir=self.folder)))
        apt.sources((self.repository / "tarnwell-zun.sources").read_text())
        return apt

    def test_the_layout_and_the_signature(self):
        architecture = run("dpkg", "--print-architecture").stdout.strip()
        for path in (f"pool/main/t/{PROGRAM}/{PROGRAM}_{VERSION}_{architecture}.deb",
                     f"pool/main/t/{PROGRAM}/{PROGRAM}_{NEXT}_{architecture}.deb",
                     f"dists/stable/main/binary-{architecture}/Packages",
                     f"dists/stable/main/binary-{architecture}/Packages.gz",
                     "dists/stable/Release", "dists/stable/InRelease", "dists/stable/Release.gpg",
                     "tarnwell-zun.asc", "tarnwell-zun.sources"):
            self.assertTrue((self.repository / path).is_file(), path)
        verified = subprocess.run(["gpg", "--batch", "--status-fd", "1", "--verify",
                                   str(self.repository / "dists/stable/InRelease")],
                                  capture_output=True, text=True, env=self.key.env)
        self.assertIn(f"VALIDSIG {self.key.fingerprint}", verified.stdout)
        sources = (self.repository / "tarnwell-zun.sources").read_text()
        self.assertIn(f"URIs: file:{self.repository}\nSuites: stable\nComponents: main\nSigned-By:\n"
                      " -----BEGIN PGP PUBLIC KEY BLOCK-----\n", sources)

    def test_the_newer_release_is_the_candidate_and_installs_from_a_verified_download(self):
        apt = self.apt()
        updated = apt("apt-get", "update")
        self.assertEqual(updated.returncode, 0, updated.stdout + updated.stderr)
        self.assertNotIn("W:", updated.stderr)
        self.assertEqual(apt.candidate(), NEXT)
        versions = apt("apt-cache", "madison", PROGRAM).stdout
        self.assertIn(VERSION, versions)
        self.assertIn(NEXT, versions)
        downloads = self.folder / "downloads-good"
        downloads.mkdir()
        fetched = apt("apt-get", "download", PROGRAM, cwd=downloads)
        self.assertEqual(fetched.returncode, 0, fetched.stdout + fetched.stderr)
        self.assertEqual([p.read_bytes() for p in downloads.iterdir()], [self.packages[1].read_bytes()])

    def test_a_repository_signed_by_another_key_is_refused(self):
        other = self.make_repository("other-repository", self.other_key)
        apt = self.apt()
        # The user's source, with its key, now meets a repository signed by another.
        apt.sources((self.repository / "tarnwell-zun.sources").read_text().replace(
            f"URIs: file:{self.repository}\n", f"URIs: file:{other}\n"))
        updated = apt("apt-get", "update")
        self.assertNotEqual(updated.returncode, 0, updated.stdout + updated.stderr)
        self.assertIn("NO_PUBKEY", updated.stdout + updated.stderr)
        self.assertIsNone(apt.candidate())

    def test_a_tampered_package_fails_its_hash(self):
        tampered = self.make_repository("tampered-repository", self.key)
        apt = self.apt()
        apt.sources((self.repository / "tarnwell-zun.sources").read_text().replace(
            f"URIs: file:{self.repository}\n", f"URIs: file:{tampered}\n"))
        self.assertEqual(apt("apt-get", "update").returncode, 0)
        [package] = tampered.glob(f"pool/main/t/{PROGRAM}/{PROGRAM}_{NEXT}_*.deb")
        data = bytearray(package.read_bytes())
        data[-1] ^= 0x01  # the same size, one bit changed
        package.write_bytes(data)
        downloads = self.folder / "downloads-tampered"
        downloads.mkdir()
        fetched = apt("apt-get", "download", PROGRAM, cwd=downloads)
        self.assertNotEqual(fetched.returncode, 0)
        self.assertIn("Hash Sum mismatch", fetched.stdout + fetched.stderr)
        self.assertEqual(list(downloads.iterdir()), [])


if __name__ == "__main__":
    unittest.main()
