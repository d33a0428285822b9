"""The Windows executable's resources as the mingw-w64 resource compiler
compiled them (ZUN_WINDOWS_RES, a .res file), read back field by field: the
icon group 32512 with the seven images of icons/icon.ico, the version
information with the project's version (ZUN_VERSION), and the manifest."""
import os
import pathlib
import struct
import unittest
import xml.etree.ElementTree as ElementTree

HERE = pathlib.Path(__file__).resolve().parent
ICON_FILE = HERE.parent.parent / "icons" / "icon.ico"
RES_FILE = pathlib.Path(os.environ.get("ZUN_WINDOWS_RES", ""))
VERSION = os.environ.get("ZUN_VERSION", "")

RT_ICON, RT_GROUP_ICON, RT_VERSION, RT_MANIFEST = 3, 14, 16, 24
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def align4(offset):
    return (offset + 3) & ~3


def read_id(data, offset):
    """A resource type or name: an ordinal (0xFFFF, number) or a UTF-16 string."""
    if struct.unpack_from("<H", data, offset)[0] == 0xFFFF:
        return struct.unpack_from("<H", data, offset + 2)[0], offset + 4
    end = offset
    while struct.unpack_from("<H", data, end)[0] != 0:
        end += 2
    return data[offset:end].decode("utf-16-le"), end + 2


def read_res(data):
    """{(type, name): (language, bytes)} of a .res file."""
    resources = {}
    offset = 0
    while offset < len(data):
        data_size, header_size = struct.unpack_from("<II", data, offset)
        kind, at = read_id(data, offset + 8)
        name, at = read_id(data, at)
        at = align4(at)
        _, _, language = struct.unpack_from("<IHH", data, at)
        body = offset + header_size
        if data_size:  # the file begins with an empty entry that marks it as 32-bit
            resources[(kind, name)] = (language, data[body:body + data_size])
        offset = align4(body + data_size)
    return resources


def image_form(image):
    """("png", side) or ("bmp", side, bits per pixel) of an icon image."""
    if image.startswith(PNG_SIGNATURE):
        width, height = struct.unpack_from(">II", image, 16)
        assert width == height, "square"
        return ("png", width)
    header_size, width, height, _, bits = struct.unpack_from("<IiiHH", image)
    assert header_size == 40 and height == 2 * width, "a bitmap with its mask"
    return ("bmp", width, bits)


def icon_file_images(data):
    _, kind, count = struct.unpack_from("<HHH", data)
    assert kind == 1
    images = []
    for i in range(count):
        size, offset = struct.unpack_from("<II", data, 6 + 16 * i + 8)
        images.append(data[offset:offset + size])
    return images


def version_node(data, offset=0):
    """One node of a version resource: (key, value, children)."""
    length, value_length, kind = struct.unpack_from("<HHH", data, offset)
    key, at = read_id(data, offset + 6)
    at = align4(at)
    if kind == 1:  # text, counted in UTF-16 units with its terminating zero
        value = data[at:at + 2 * value_length].decode("utf-16-le").rstrip("\0")
        at += 2 * value_length
    else:
        value = data[at:at + value_length]
        at += value_length
    children = []
    at = align4(at)
    while at < offset + length:
        child, child_length = version_node(data, at)
        children.append(child)
        at = align4(at + child_length)
    return (key, value, children), length


@unittest.skipUnless(VERSION, "ZUN_VERSION is not set (run through CTest)")
class WindowsResourcesTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        if not RES_FILE.is_file():
            raise AssertionError(f"{RES_FILE} is not there: is x86_64-w64-mingw32-windres installed (scripts/setup)?")
        cls.resources = read_res(RES_FILE.read_bytes())

    def test_icon_group_32512_holds_the_seven_images_of_the_icon_file(self):
        _, group = self.resources[(RT_GROUP_ICON, 32512)]
        _, kind, count = struct.unpack_from("<HHH", group)
        self.assertEqual((kind, count), (1, 7))
        ids = [struct.unpack_from("<H", group, 6 + 14 * i + 12)[0] for i in range(count)]
        images = [self.resources[(RT_ICON, i)][1] for i in ids]
        self.assertEqual([image_form(image) for image in images],
                         [("bmp", side, 32) for side in (16, 24, 32, 48, 64, 128)] + [("png", 256)])
        self.assertEqual(images, icon_file_images(ICON_FILE.read_bytes()))

    def test_version_information_names_the_maker_the_product_and_the_project_version(self):
        _, data = self.resources[(RT_VERSION, 1)]
        (key, fixed, children), _ = version_node(data)
        self.assertEqual(key, "VS_VERSION_INFO")
        signature, _, file_ms, file_ls, product_ms, product_ls = struct.unpack_from("<6I", fixed)
        self.assertEqual(signature, 0xFEEF04BD)
        major, minor, patch = (int(part) for part in VERSION.split("."))
        self.assertEqual((file_ms, file_ls), ((major << 16) | minor, patch << 16))
        self.assertEqual((product_ms, product_ls), (file_ms, file_ls))

        blocks = {child[0]: child for child in children}
        [(language, _, strings)] = blocks["StringFileInfo"][2]
        self.assertEqual(language, "040904B0")
        self.assertEqual({name: value for name, value, _ in strings}, {
            "CompanyName": "Tarnwell Data",
            "FileDescription": "Tarnwell Zun",
            "FileVersion": VERSION,
            "ProductName": "Tarnwell Zun",
            "ProductVersion": VERSION,
        })
        [(name, translation, _)] = blocks["VarFileInfo"][2]
        self.assertEqual((name, struct.unpack("<HH", translation)), ("Translation", (0x409, 1200)))

    def test_manifest_depends_on_common_controls_6_for_any_architecture_and_language(self):
        _, manifest = self.resources[(RT_MANIFEST, 1)]
        namespace = {"asm": "urn:schemas-microsoft-com:asm.v1"}
        root = ElementTree.fromstring(manifest)
        identities = root.findall("asm:dependency/asm:dependentAssembly/asm:assemblyIdentity", namespace)
        self.assertEqual([identity.attrib for identity in identities], [{
            "type": "win32", "name": "Microsoft.Windows.Common-Controls", "version": "6.0.0.0",
            "processorArchitecture": "*", "publicKeyToken": "6595b64144ccf1df", "language": "*",
        }])


if __name__ == "__main__":
    unittest.main()
