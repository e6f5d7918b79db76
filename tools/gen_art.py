#!/usr/bin/python3
"""Generates the app's art, app icon and bundled font under assets/.

Usage: tools/gen_art.py [--root DIR] [--only SUBSTRING] [--sheet FILE]

Output is deterministic: the same Pillow, librsvg and font package give
byte-identical files. Needs python3-pil, librsvg2-bin (rsvg-convert) and
fonts-comfortaa, all listed in tools/setup.sh.
"""

import argparse
import gzip
import os
import shutil
import subprocess
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from PIL import Image  # noqa: E402

from art import pictures as pic  # noqa: E402
from art import ui  # noqa: E402
from art.canvas import Canvas  # noqa: E402
from art.glyphs import GLYPHS, glyph  # noqa: E402
from art.svg import SvgPainter  # noqa: E402

FONT_DIR = "/usr/share/fonts/truetype/comfortaa"
FONT_FILES = ["Comfortaa-Regular.ttf", "Comfortaa-Bold.ttf"]
FONT_LICENCE = "/usr/share/doc/fonts-comfortaa/OFL.txt.gz"

TINT = "white, tintable"

GLYPH_USES = {
    "lock": "locked soundboard and music items",
    "star_empty": "rating panel, star not chosen",
    "star_full": "rating panel, star chosen",
    "sound_on": "settings sound switch, on",
    "sound_off": "settings sound switch, off",
    "vibration_on": "settings vibration switch, on",
    "vibration_off": "settings vibration switch, off",
    "settings": "settings button",
    "close": "close button of panels and house interstitial",
    "back": "back button",
    "play": "music track play",
    "stop": "music track stop",
    "music_note": "music section",
    "rate": "settings: rate the app",
    "privacy": "settings: privacy policy",
    "more_games": "settings and ribbon: more games",
    "exit": "settings: exit",
    "send": "feedback panel: send",
    "gift": "reward offer",
    "paw": "decoration, soundboard",
    "soundboard": "soundboard tab",
    "translator": "translator tab / translating state",
    "warning": "pet-warning panel",
    "cat": "direction: the cat side",
    "human": "direction: the human side",
    "arrow": "direction arrow",
}


def manifest():
    """(relative path, producer, size, use) for every image."""
    items = [
        ("bg_main.png", pic.bg_main, "main screen background: purple gradient, soft lilac glow, faint paws"),
        ("bg_loading.png", pic.bg_loading, "loading screen background: radial purple, paw trail"),
        ("cat_logo.png", pic.cat_logo, "the app's cat (sticker outline), loading and menu"),
        ("cat_human.png", lambda: ui.direction(True), "direction illustration: cat to human"),
        ("human_cat.png", lambda: ui.direction(False), "direction illustration: human to cat"),
        ("record_button.png", lambda: ui.record_button(False), "record button, idle"),
        ("record_button_pressed.png", lambda: ui.record_button(True), "record button, held (listening)"),
        ("panel.png", lambda: ui.white_rect(512, 512, 48), "panel, radius 48; " + TINT),
        ("panel_wide.png", lambda: ui.white_rect(1000, 720, 56), "wide panel (rating, reward, pet warning), radius 56; " + TINT),
        ("panel_large.png", lambda: ui.white_rect(1000, 1400, 64), "tall panel (settings, more apps, feedback), radius 64; " + TINT),
        ("panel_shadow.png", ui.panel_shadow, "soft shadow for a panel, 24 px margin; stretch behind it"),
        ("button.png", lambda: ui.white_rect(512, 160, 60), "button, radius 60; " + TINT),
        ("button_square.png", lambda: ui.white_rect(192, 192, 44), "square icon button, radius 44; " + TINT),
        ("switch_track.png", lambda: ui.white_rect(180, 96, 48), "switch track (knob: circle.png); " + TINT),
        ("circle.png", lambda: ui.white_disc(256), "disc; " + TINT),
        ("bar.png", lambda: ui.white_rect(32, 256, 16), "visualizer bar, radius 16; " + TINT),
        ("toast.png", ui.toast, "toast background, dark translucent"),
        ("text_field.png", ui.text_field, "feedback text field: white with a cream border"),
        ("popup_bubble.png", ui.popup_bubble, "speech bubble for the cat's message, tail at bottom centre"),
        ("ribbon.png", ui.ribbon, "more-games ribbon banner in greys; tint with a colour"),
        ("slider_track.png", ui.slider_track, "loading slider track; " + TINT),
        ("slider_fill.png", ui.slider_fill, "loading slider fill, orange to gold"),
        ("slider_knob.png", ui.slider_knob, "loading slider knob"),
        ("rotator.png", ui.rotator, "translating spinner, ring of dots; rotate it; " + TINT),
        ("vinyl.png", pic.vinyl, "music record to rotate while a track plays"),
        ("pet_warning.png", pic.pet_warning, "pet-warning panel illustration"),
        ("gift_big.png", lambda: ui.gift_colour(320, sparkles=True), "reward offer panel illustration"),
        ("app_tamsel.png", pic.app_tamsel, "store link to the maker's app Tamsel"),
        ("app_orvin.png", pic.app_orvin, "store link to the maker's app Orvin"),
        ("app_pellam.png", pic.app_pellam, "store link to the maker's app Pellam"),
        ("app_drossy.png", pic.app_drossy, "store link to the maker's app Drossy"),
        ("house_banner_placeholder.png", pic.house_banner, "house banner until the catalogue's image is ready"),
        ("house_interstitial_placeholder.png", pic.house_interstitial,
         "house interstitial until the catalogue's image is ready"),
    ]
    for name in pic.CAT_TILES:
        items.append(("tile_cat_%s.png" % name, (lambda n=name: pic.cat_tile(n)), "soundboard button " + name.title()))
    for i in range(len(pic.MUSIC_COLOURS)):
        items.append(("tile_music_%d.png" % i, (lambda i=i: pic.music_tile(i)), "music track button %d" % i))
    for name in GLYPHS:
        items.append(("icon_%s.png" % name, (lambda n=name: glyph(n)), GLYPH_USES[name] + "; " + TINT))
    items += [
        ("icon_star_full_color.png", ui.star_full_colour, "rating star chosen, gold"),
        ("icon_star_empty_color.png", ui.star_empty_colour, "rating star not chosen, lilac"),
        ("icon_lock_color.png", lambda: ui.lock_colour(False), "gold lock"),
        ("icon_lock_badge.png", lambda: ui.lock_colour(True), "lock marker over a locked tile"),
        ("icon_warning_color.png", ui.warning_colour, "pet warning, amber"),
        ("icon_gift_color.png", lambda: ui.gift_colour(128), "reward, teal and orange"),
        ("icon_paw_color.png", ui.paw_colour, "paw, orange"),
    ]
    return items


def save_png(image, path):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    image.save(path, format="PNG", optimize=True)


def write_app_icon(root, only):
    icons = os.path.join(root, "assets", "icons")
    svg_path = os.path.join(icons, "cattranslator.svg")
    if only and only not in "cattranslator":
        return []
    painter = SvgPainter(512, 512)
    pic.app_icon(painter, 512)
    os.makedirs(icons, exist_ok=True)
    with open(svg_path, "w", encoding="utf-8") as f:
        f.write(painter.text("Cat translator"))
    out = [svg_path]
    rsvg = shutil.which("rsvg-convert")
    if rsvg is None:
        sys.exit("gen_art: rsvg-convert not found; install librsvg2-bin (tools/setup.sh)")
    for size in (48, 256, 512):
        png = os.path.join(icons, "cattranslator-%d.png" % size)
        subprocess.run([rsvg, "-w", str(size), "-h", str(size), "-o", png, svg_path], check=True)
        # Re-encode so that the bytes depend only on the pixels.
        with Image.open(png) as im:
            im.load()
            save_png(im.convert("RGBA"), png)
        out.append(png)
    return out


def copy_font(root):
    dest = os.path.join(root, "assets", "fonts")
    os.makedirs(dest, exist_ok=True)
    out = []
    for name in FONT_FILES:
        src = os.path.join(FONT_DIR, name)
        if not os.path.exists(src):
            sys.exit("gen_art: %s missing; install fonts-comfortaa (tools/setup.sh)" % src)
        shutil.copyfile(src, os.path.join(dest, name))
        out.append(os.path.join(dest, name))
    with gzip.open(FONT_LICENCE, "rb") as f:
        licence = f.read()
    with open(os.path.join(dest, "OFL.txt"), "wb") as f:
        f.write(licence)
    out.append(os.path.join(dest, "OFL.txt"))
    return out


def write_readme(root, rows):
    lines = [
        "# Art",
        "",
        "Every image here is made by `tools/gen_art.py` (run it to rebuild them;",
        "the output is deterministic). Licence: generated for this project,",
        "released under CC0 1.0 (public domain dedication).",
        "",
        "All files are PNG with alpha. \"Tintable\" images are white (or grey where",
        "they carry shading) so that the renderer's colour modulation gives them",
        "any colour; they stretch without 9-slicing, so pick the one whose size is",
        "closest to where it is drawn. Icons keep a 12 px margin on the 128 grid.",
        "",
        "Palette: orange #FF8A3D, purple #3B2A5A, cream #FFF4E6, teal #2EC4B6,",
        "text #2B2140, gold #FFC93C, pink #FF7A9A.",
        "",
        "| file | size | use |",
        "| --- | --- | --- |",
    ]
    for name, (w, h), use in rows:
        lines.append("| %s | %dx%d | %s |" % (name, w, h, use))
    lines += [
        "",
        "The app icon is `assets/icons/cattranslator.svg` with PNG renderings at",
        "48, 256 and 512 pixels (rsvg-convert). The font is Comfortaa (Regular and",
        "Bold, SIL Open Font License 1.1, `assets/fonts/OFL.txt`), copied from",
        "Debian's fonts-comfortaa; it covers the accents of Portuguese and Spanish.",
        "",
    ]
    with open(os.path.join(root, "assets", "art", "README.md"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines))


def contact_sheet(paths, out):
    cell = 200
    cols = 10
    rows = (len(paths) + cols - 1) // cols
    sheet = Image.new("RGBA", (cols * cell, rows * cell), "#888888")
    for i, p in enumerate(paths):
        with Image.open(p) as im:
            im = im.convert("RGBA")
            im.thumbnail((cell - 8, cell - 8), Image.LANCZOS)
            x, y = (i % cols) * cell, (i // cols) * cell
            checker = Image.new("RGBA", (cell, cell), "#7A7A7A" if (i + i // cols) % 2 else "#969696")
            sheet.paste(checker, (x, y))
            sheet.alpha_composite(im, (x + (cell - im.width) // 2, y + (cell - im.height) // 2))
    sheet.save(out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", default=os.path.dirname(os.path.dirname(os.path.abspath(__file__))),
                    help="project root (default: this checkout)")
    ap.add_argument("--only", default="", help="generate only images whose name contains this")
    ap.add_argument("--sheet", default="", help="also write a contact sheet of the outputs here")
    args = ap.parse_args()

    art_dir = os.path.join(args.root, "assets", "art")
    rows, written = [], []
    for name, make, use in manifest():
        if args.only and args.only not in name:
            continue
        result = make()
        image = result.image() if isinstance(result, Canvas) else result
        rows.append((name, image.size, use))
        path = os.path.join(art_dir, name)
        save_png(image, path)
        written.append(path)
        print("gen_art: %s %dx%d" % (name, image.size[0], image.size[1]))
    if not args.only:
        write_readme(args.root, rows)
        copy_font(args.root)
    written += [p for p in write_app_icon(args.root, args.only) if p.endswith(".png")]
    if args.sheet:
        contact_sheet(written, args.sheet)
    return 0


if __name__ == "__main__":
    sys.exit(main())
