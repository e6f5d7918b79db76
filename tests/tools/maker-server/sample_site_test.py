"""The maker server's sample catalogue: the apps the app links to itself
carry the same pictures as in the app, the others a letter tile."""
import importlib.util
import json
import os
import tempfile
import unittest

from PIL import Image, ImageChops

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.join(HERE, "..", "..", "..")
MODULE = os.path.join(ROOT, "tools", "maker-server", "maker_server.py")


def load_module():
    spec = importlib.util.spec_from_file_location("maker_server", MODULE)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


class SampleSiteTest(unittest.TestCase):
    def test_the_makers_own_apps_show_their_pictures_and_the_rest_letter_tiles(self):
        server = load_module()
        with tempfile.TemporaryDirectory() as root:
            server.write_sample_site(root, "https://127.0.0.1:1", "com.example.app", len(server.SAMPLE_APPS), 192)
            with open(os.path.join(root, "crosspromo", "com.example.app.json"), encoding="utf-8") as f:
                names = [item["name"] for item in json.load(f)["Items"]]
            own = {"Tamsel", "Orvin", "Pellam", "Drossy"}
            self.assertTrue(own <= set(names))
            for name in names:
                slug = name.lower().replace(" ", "-")
                with Image.open(os.path.join(root, "crosspromo", "icons", slug + ".png")) as icon:
                    icon = icon.convert("RGBA")
                    self.assertEqual(icon.size, (192, 192))
                    art = os.path.join(ROOT, "assets", "art", "app_%s.png" % slug)
                    if name in own:
                        with Image.open(art) as picture:
                            diff = ImageChops.difference(icon, picture.convert("RGBA")).getbbox()
                        self.assertIsNone(diff, "%s's icon is not its picture" % name)
                    else:
                        self.assertFalse(os.path.exists(art))


if __name__ == "__main__":
    unittest.main()
