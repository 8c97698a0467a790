#!/usr/bin/env python3
"""Makes the 120 level pictures and the game's art from free pictures in Debian packages.

Needs these Debian packages installed (apt-get install ...):
    python3-pil fonts-dejavu-core gcompris-qt-data mate-backgrounds lomiri-wallpapers-16.04
    lomiri-wallpapers-20.04 plasma-workspace-wallpapers tuxpaint-data

Usage: python3 tools/make_level_pictures.py [DATA_ROOT]   (default: app/data beside this tool)

Writes DATA_ROOT/levels/level-001.jpg ... level-120.jpg with levels/SOURCES.md, and the splash, menu
background, speaker and theme pictures with pictures/SOURCES.md. Every level picture is 1024 x 768
(4:3, the shape the puzzle grids cut best), baseline JPEG in sRGB without EXIF. This is a maintenance
tool: the build never runs it, and the game needs none of the packages above.
"""

import io
import json
import os
import random
import re
import struct
import sys
import zlib

try:
    from PIL import Image, ImageDraw, ImageFilter, ImageFont
except ImportError:
    sys.exit("make_level_pictures: needs Python's PIL (apt-get install python3-pil)")

LEVEL_SIZE = (1024, 768)
MAX_JPEG_BYTES = 200 * 1024

RCC_DIR = "/usr/share/gcompris-qt/rcc"
FONT = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"

PACKAGE_PATHS = {
    "gcompris-qt-data": RCC_DIR + "/erase.rcc",
    "mate-backgrounds": "/usr/share/backgrounds/mate/nature",
    "lomiri-wallpapers-16.04": "/usr/share/backgrounds/life_by_Aitzol_Berasategi.jpg",
    "lomiri-wallpapers-20.04": "/usr/share/backgrounds/Kleiber_by_Lukas_Baubkus.jpg",
    "plasma-workspace-wallpapers": "/usr/share/wallpapers/Path",
    "tuxpaint-data": "/usr/share/tuxpaint/templates",
    "fonts-dejavu-core": FONT,
}


def check_packages():
    missing = [p for p, path in PACKAGE_PATHS.items() if not os.path.exists(path)]
    if missing:
        sys.exit(
            "make_level_pictures: missing source packages; install them first:\n"
            "    apt-get install " + " ".join(missing)
        )


# The level lists below read their sources as they are built, so check before anything else.
check_packages()


# --- Resource archives -------------------------------------------------------------------------
# The activity pictures of gcompris-qt-data ship inside Qt resource archives (.rcc); this reads
# their file tree directly so that nothing but PIL is needed.


class ResourceArchive:
    def __init__(self, path):
        with open(path, "rb") as f:
            self.data = f.read()
        if self.data[:4] != b"qres":
            sys.exit("make_level_pictures: %s is no resource archive" % path)
        version, self.tree, self.payload, self.names = struct.unpack(">IIII", self.data[4:20])
        self.node_size = 14 if version < 2 else 22
        self.files = {}
        self._walk(0, "")

    def _name(self, offset):
        (length,) = struct.unpack(">H", self.data[self.names + offset : self.names + offset + 2])
        start = self.names + offset + 6
        return self.data[start : start + 2 * length].decode("utf-16-be")

    def _walk(self, index, prefix):
        at = self.tree + index * self.node_size
        name_offset, flags = struct.unpack(">IH", self.data[at : at + 6])
        path = prefix + "/" + self._name(name_offset) if index else ""
        if flags & 2:
            count, first = struct.unpack(">II", self.data[at + 6 : at + 14])
            for child in range(first, first + count):
                self._walk(child, path)
        else:
            (offset,) = struct.unpack(">I", self.data[at + 10 : at + 14])
            self.files[path.lstrip("/")] = (self.payload + offset, flags)

    def read(self, suffix):
        for path, (offset, flags) in self.files.items():
            if path.endswith(suffix):
                (size,) = struct.unpack(">I", self.data[offset : offset + 4])
                blob = self.data[offset + 4 : offset + 4 + size]
                return zlib.decompress(blob[4:]) if flags & 1 else blob
        sys.exit("make_level_pictures: %s not found in a resource archive" % suffix)


_archives = {}


def archive(name):
    if name not in _archives:
        _archives[name] = ResourceArchive(os.path.join(RCC_DIR, name + ".rcc"))
    return _archives[name]


_credits = {}


def rcc_credits(rcc, folder):
    """Credits from the README beside the pictures: {path below folder: (author, licence)}."""
    key = (rcc, folder)
    if key in _credits:
        return _credits[key]
    text = archive(rcc).read(folder + "/README").decode("utf-8")
    credits = {}
    for block in re.split(r"\n\s*\n", text):
        author = re.search(r"^Copyright:\s*(.+)$", block, re.M)
        licence = re.search(r"^License:\s*(.+)$", block, re.M)
        files = re.search(r"^Files:(.*)", block, re.M | re.S)
        if not (author and licence and files):
            continue
        for line in files.group(1).splitlines():
            name = line.strip()
            if not name:
                continue
            if re.match(r"^[A-Z][a-z]+:", name):
                break
            credits[name] = (author.group(1).strip(), licence.group(1).strip())
    _credits[key] = credits
    return credits


# --- Sources -----------------------------------------------------------------------------------


class Source:
    """One picture inside a Debian package, with its credit."""

    def __init__(self, package, inner, author, licence, loader):
        self.package, self.inner, self.author, self.licence = package, inner, author, licence
        self.loader = loader

    def image(self):
        return to_srgb(self.loader())

    def credit(self):
        return self.licence + (" (" + self.author + ")" if self.author else "")


def gc(rcc, folder, name):
    """A picture of gcompris-qt-data, name being its path below folder."""
    credit = rcc_credits(rcc, folder).get(name)
    if not credit:
        sys.exit("make_level_pictures: no credit for %s/%s" % (folder, name))
    return Source(
        "gcompris-qt-data",
        "%s/%s.rcc: %s/%s" % (RCC_DIR, rcc, folder, name),
        credit[0],
        credit[1],
        lambda: Image.open(io.BytesIO(archive(rcc).read(folder + "/" + name))),
    )


def erase(name):
    return gc("erase", "erase/resource", name + ".webp")


def farm(name):
    return gc("explore_farm_animals", "explore_farm_animals/resource/animals", name + ".webp")


def wild(name):
    return gc("explore_world_animals", "explore_world_animals/resource/animals", name + ".webp")


def sea(name):
    return gc("clickgame", "clickgame/resource", name + ".webp")


def monument(path):
    return gc("explore_monuments", "explore_monuments/resource", path + ".webp")


def plain(package, path, author, licence):
    return Source(package, path, author, licence, lambda: Image.open(path))


def mate(name, author):
    return plain("mate-backgrounds", "/usr/share/backgrounds/mate/nature/%s.jpg" % name, author, "GPL-2+")


# From /usr/share/doc/lomiri-wallpapers-16.04/copyright and lomiri-wallpapers-20.04/copyright.
LOMIRI = {
    "aitzgorri_by_Aitzol_Berasategi": ("16.04", "Aitzol Berasategi", "CC-BY-4.0"),
    "life_by_Aitzol_Berasategi": ("16.04", "Aitzol Berasategi", "CC-BY-4.0"),
    "picosdeeuropa_by_Aitzol_Berasategi": ("16.04", "Aitzol Berasategi", "CC-BY-4.0"),
    "sunset_by_Aitzol_Berasategi": ("16.04", "Aitzol Berasategi", "CC-BY-4.0"),
    "friends_by_Aitzol_Berasategi": ("16.04", "Aitzol Berasategi", "CC-BY-4.0"),
    "seeding_by_Clements_Engelhardt": ("16.04", "Clemens Engelhardt", "CC0-1.0"),
    "Dragonfly_by_Bolly": ("16.04", "Bolly", "CC-BY-SA-4.0"),
    "Kleiber_by_Lukas_Baubkus": ("20.04", "Lukas Baubkus", "CC-BY-SA-3.0"),
}


def lomiri(name):
    release, author, licence = LOMIRI[name]
    return plain("lomiri-wallpapers-" + release, "/usr/share/backgrounds/%s.jpg" % name, author, licence)


def plasma(name):
    """A wallpaper in its largest landscape size; its author comes from its own metadata."""
    base = "/usr/share/wallpapers/" + name
    folder = base + "/contents/images"

    def area(f):
        w, h = (int(v) for v in f.split(".")[0].split("x"))
        return w * h if w > h else 0

    biggest = max(os.listdir(folder), key=area)
    with open(base + "/metadata.json", encoding="utf-8") as f:
        meta = json.load(f)["KPlugin"]
    author = ", ".join(a.get("Name", "") for a in meta.get("Authors", []))
    own = meta.get("License", "")
    licence = "GPL-2+" + ("; its own notice: " + own if own else "")
    return plain("plasma-workspace-wallpapers", folder + "/" + biggest, author, licence)


def tux(name):
    # The templates fall under the package's "Files: *" entry of its copyright file; its AUTHORS.txt
    # names their photographer.
    return plain("tuxpaint-data", "/usr/share/tuxpaint/templates/%s.jpg" % name, "Bill Kendrick", "GPL-2+")


# --- Picture handling --------------------------------------------------------------------------


def to_srgb(img):
    """Pictures are shown as they are: convert any embedded colour profile to sRGB, drop alpha."""
    profile = img.info.get("icc_profile")
    if profile:
        try:
            from PIL import ImageCms

            src = ImageCms.ImageCmsProfile(io.BytesIO(profile))
            img = ImageCms.profileToProfile(img.convert("RGB"), src, ImageCms.createProfile("sRGB"), outputMode="RGB")
        except Exception:  # a broken profile: keep the pixels as they are
            pass
    if img.mode in ("RGBA", "LA", "P"):
        img = img.convert("RGBA")
        flat = Image.new("RGB", img.size, (255, 255, 255))
        flat.paste(img, mask=img.split()[3])
        return flat
    return img.convert("RGB")


def crop_to(img, size, focus=(0.5, 0.5), zoom=1.0):
    """Crops to the aspect of size around focus (fractions of the picture), then scales to size."""
    w, h = img.size
    aspect = size[0] / size[1]
    cw, ch = (h * aspect, h) if w / h > aspect else (w, w / aspect)
    cw, ch = cw / zoom, ch / zoom
    x = min(max(focus[0] * w - cw / 2, 0), w - cw)
    y = min(max(focus[1] * h - ch / 2, 0), h - ch)
    out = img.resize(size, Image.LANCZOS, box=(x, y, x + cw, y + ch))
    if cw < size[0] * 0.95:
        # Enlarged pictures go soft; a light unsharp mask gives the pieces' edges some detail back.
        out = out.filter(ImageFilter.UnsharpMask(radius=1.2, percent=60, threshold=2))
    return out


def save_jpeg(img, path, max_bytes=MAX_JPEG_BYTES):
    for quality in (84, 82, 80, 78, 76, 74, 72):
        buf = io.BytesIO()
        img.save(buf, "JPEG", quality=quality, optimize=True, progressive=False, subsampling="4:2:0")
        if buf.tell() <= max_bytes:
            break
    with open(path, "wb") as f:
        f.write(buf.getvalue())


# --- Composed pictures -------------------------------------------------------------------------


def fish_sprite(name):
    """The fish pictures hold two animation frames side by side: take the first."""
    sheet = Image.open(io.BytesIO(archive("clickgame").read("clickgame/resource/" + name + ".webp")))
    sheet = sheet.convert("RGBA")
    frame = sheet.crop((0, 0, sheet.width // 2, sheet.height))
    return frame.crop(frame.getbbox())


FISH = [
    "QueenAngel", "blueking2", "butfish", "cichlid1", "cichlid4", "collaris", "discus2", "discus3",
    "f00", "f01", "f02", "f03", "f04", "f05", "f06", "f07", "f08", "f09", "f10", "f11", "f12", "f13",
    "newf1", "six_barred",
]


def compose_fish_bay():
    """A shoal of reef fish, a ray and a shark over the sunken road of a bay: fish all over the frame,
    so that most pieces show part of one."""
    back = crop_to(sea("sea1").image(), LEVEL_SIZE, (0.5, 0.55))
    rng = random.Random(7)
    placed = []

    def put(sprite, scale, region, flip):
        s = sprite.resize((round(sprite.width * scale), round(sprite.height * scale)), Image.LANCZOS)
        if flip:
            s = s.transpose(Image.FLIP_LEFT_RIGHT)
        for _ in range(300):
            x = rng.randint(region[0], max(region[0], region[2] - s.width))
            y = rng.randint(region[1], max(region[1], region[3] - s.height))
            box = (x - 6, y - 6, x + s.width + 6, y + s.height + 6)
            if all(box[2] < b[0] or box[0] > b[2] or box[3] < b[1] or box[1] > b[3] for b in placed):
                break
        placed.append(box)
        shadow = Image.new("RGBA", s.size, (0, 30, 40, 0))
        shadow.putalpha(s.split()[3].point(lambda a: a // 4))
        back.paste(shadow, (x + 6, y + 10), shadow)
        back.paste(s, (x, y), s)

    put(fish_sprite("manta"), 1.15, (20, 20, 1004, 170), False)
    put(fish_sprite("shark1"), 1.3, (20, 600, 1004, 750), True)
    names = FISH * 2
    rng.shuffle(names)
    for name in names[:36]:
        put(fish_sprite(name), rng.uniform(1.2, 1.7), (0, 140, 1024, 720), rng.random() < 0.5)
    return back


class Composed(Source):
    def __init__(self, package, inner, author, licence, make):
        Source.__init__(self, package, inner, author, licence, None)
        self.make = make


FISH_BAY = Composed(
    "gcompris-qt-data",
    RCC_DIR + "/clickgame.rcc: clickgame/resource/sea1.webp, with the fish, manta and shark1 pictures beside it",
    "Ruthven (sea1); xfishtank authors (fish)",
    "CC0-1.0 (sea1); Public domain (fish)",
    compose_fish_bay,
)


def cartoon(name):
    """A cartoon animal of the word pictures, cropped to its drawing."""
    data = archive("lang").read("lang/resource/words_sample/%s.webp" % name)
    img = Image.open(io.BytesIO(data)).convert("RGBA")
    return img.crop(img.getbbox())


def compose_cartoons(background, focus, zoom, cast, ground_shadow):
    """Cartoon animals standing in a photographed scene; cast is (name, centre x, foot y, height,
    mirrored), painted back to front so that the nearer animals overlap the farther ones."""
    back = crop_to(background.image(), LEVEL_SIZE, focus, zoom).convert("RGBA")
    for name, cx, foot, height, mirrored in sorted(cast, key=lambda c: c[2]):
        img = cartoon(name)
        img = img.resize((round(img.width * height / img.height), height), Image.LANCZOS)
        if mirrored:
            img = img.transpose(Image.FLIP_LEFT_RIGHT)
        x, y = round(cx - img.width / 2), foot - height
        if ground_shadow:
            shadow = Image.new("RGBA", back.size, (0, 0, 0, 0))
            w = img.width * 0.8
            ImageDraw.Draw(shadow).ellipse([cx - w / 2, foot - 14, cx + w / 2, foot + 10], fill=(20, 40, 10, 90))
            back = Image.alpha_composite(back, shadow.filter(ImageFilter.GaussianBlur(6)))
        back.paste(img, (x, y), img)
    return back.convert("RGB")


FARM_CAST = [
    ("horse", 110, 430, 210, False), ("cow", 330, 415, 190, False), ("bull", 560, 425, 190, True),
    ("sheep", 780, 420, 180, True), ("turkey", 950, 430, 190, True),
    ("pig", 90, 650, 240, False), ("dog", 300, 640, 220, False), ("chicken", 510, 630, 200, False),
    ("cat", 710, 640, 180, True), ("rabbit", 910, 650, 230, True),
    ("duck", 200, 766, 170, False), ("mouse", 780, 766, 120, True),
]

GRASS_CAST = [
    ("butterfly", 160, 260, 230, False), ("bee", 520, 200, 190, True), ("flies", 860, 250, 170, True),
    ("spider", 330, 470, 230, False), ("beetle", 720, 480, 240, True),
    ("snail", 140, 730, 220, False), ("frog", 470, 740, 250, False), ("lizard", 780, 700, 170, True),
    ("snake", 930, 760, 240, True),
]

FARM_FRIENDS = Composed(
    "gcompris-qt-data and tuxpaint-data",
    "cartoons " + RCC_DIR + "/lang.rcc: lang/resource/words_sample/{cow,pig,sheep,horse,dog,cat,duck,"
    "chicken,rabbit,turkey,mouse,bull}.webp on /usr/share/tuxpaint/templates/sheep.jpg",
    "Arts4Apps project (cartoons); Bill Kendrick (field)",
    "CC-BY-SA-3.0 (cartoons); GPL-2+ (field)",
    lambda: compose_cartoons(tux("sheep"), (0.5, 0.8), 1.35, FARM_CAST, True),
)

LITTLE_CREATURES = Composed(
    "gcompris-qt-data and mate-backgrounds",
    "cartoons " + RCC_DIR + "/lang.rcc: lang/resource/words_sample/{butterfly,bee,flies,spider,beetle,"
    "snail,frog,lizard,snake}.webp on /usr/share/backgrounds/mate/nature/GreenMeadow.jpg",
    "Arts4Apps project (cartoons); Timothy Schellhase, Lapo Calamandrei (grass)",
    "CC-BY-SA-3.0 (cartoons); GPL-2+ (grass)",
    lambda: compose_cartoons(mate("GreenMeadow", ""), (0.5, 0.5), 1.0, GRASS_CAST, False),
)


# --- The levels --------------------------------------------------------------------------------
# (title, source, focus, zoom). Within a theme the pictures with calm, plain grounds come first,
# while the pieces are few and large, and the busiest scenes last.

ANIMAL = [
    ("Kitten on a Box", erase("kitten"), (0.5, 0.5), 1.0),
    ("Red Panda", erase("red_panda"), (0.5, 0.5), 1.0),
    ("White Duck", farm("duck"), (0.55, 0.45), 1.0),
    ("Dolphin", erase("dolphin"), (0.5, 0.5), 1.0),
    ("Butterfly", erase("butterfly"), (0.55, 0.5), 1.0),
    ("Ladybird", mate("LadyBird", "Charles Barbin"), (0.6, 0.5), 1.0),
    ("Scarlet Macaw", wild("scarlet_macaw"), (0.5, 0.5), 1.0),
    ("Kingfisher", erase("kingfisher"), (0.5, 0.5), 1.0),
    ("Tawny Owl", farm("owl"), (0.55, 0.5), 1.0),
    ("Honey Bee", erase("bee"), (0.4, 0.5), 1.0),
    ("Cat with Yarn", farm("cat"), (0.5, 0.5), 1.0),
    ("Calf", erase("calf"), (0.35, 0.5), 1.0),
    ("Purple Heron", erase("heron"), (0.4, 0.5), 1.0),
    ("Harrier in Flight", erase("northern_harrier"), (0.55, 0.5), 1.0),
    ("Jellyfish", tux("jellyfish"), (0.5, 0.5), 1.0),
    ("Giant Panda", wild("panda"), (0.5, 0.5), 1.0),
    ("Gosling", erase("gosling"), (0.45, 0.5), 1.0),
    ("Sheep in the Meadow", farm("sheep"), (0.5, 0.5), 1.0),
    ("Koala", wild("koala"), (0.5, 0.4), 1.0),
    ("Shepherd Dog", farm("dog"), (0.55, 0.5), 1.0),
    ("Alpaca", erase("alpaca"), (0.35, 0.5), 1.0),
    ("Penguin", erase("penguin"), (0.5, 0.5), 1.0),
    ("Spoonbills", erase("spoonbills"), (0.5, 0.5), 1.0),
    ("Bonnet Macaque", erase("macaque"), (0.6, 0.5), 1.0),
    ("Flying Fox", erase("flying_fox"), (0.5, 0.5), 1.0),
    ("Pika", erase("pika"), (0.4, 0.5), 1.0),
    ("Young Ibex", erase("nubian_ibex"), (0.6, 0.5), 1.0),
    ("Chameleon", erase("chamaeleon"), (0.4, 0.5), 1.0),
    ("Hedgehog", wild("hedgehog"), (0.5, 0.5), 1.0),
    ("Piglet", farm("pig"), (0.5, 0.5), 1.0),
    ("Giraffe", erase("giraffe"), (0.5, 0.5), 1.0),
    ("Squirrel", erase("squirrel"), (0.4, 0.5), 1.0),
    ("Toucan", erase("toucan"), (0.45, 0.5), 1.0),
    ("Horse in the Mountains", erase("horse"), (0.45, 0.5), 1.0),
    ("Swans and Cygnets", erase("swans"), (0.5, 0.5), 1.0),
    ("Polar Bear", wild("polar_bear"), (0.5, 0.5), 1.0),
    ("Cow in the Field", farm("cow"), (0.5, 0.5), 1.0),
    ("Cheetah", erase("cheetah"), (0.6, 0.5), 1.0),
    ("Kangaroo and Joey", wild("kangaroo"), (0.45, 0.5), 1.0),
    ("Gorilla", erase("gorilla"), (0.55, 0.5), 1.0),
    ("Two Camels", erase("camels"), (0.55, 0.5), 1.0),
    ("Rhinoceros", erase("rhinoceros"), (0.55, 0.5), 1.0),
    ("Bison", wild("bison"), (0.6, 0.5), 1.0),
    ("Gibbon", erase("gibbon"), (0.45, 0.5), 1.0),
    ("Moose", wild("moose"), (0.55, 0.5), 1.0),
    ("Proboscis Monkey and Baby", erase("long_nosed_monkey"), (0.3, 0.5), 1.0),
    ("Mountain Goat", erase("goat"), (0.5, 0.5), 1.0),
    ("Puppies at the Door", lomiri("friends_by_Aitzol_Berasategi"), (0.5, 0.42), 1.0),
    ("Meerkats", erase("meerkats"), (0.55, 0.5), 1.0),
    ("Ring-tailed Lemurs", wild("lemur"), (0.5, 0.5), 1.0),
    ("Hens", farm("chicken"), (0.5, 0.5), 1.0),
    ("Jaguar Sisters", wild("jaguar"), (0.5, 0.5), 1.0),
    ("Red Crab", erase("crab"), (0.5, 0.5), 1.0),
    ("Komodo Dragon", wild("dragon"), (0.5, 0.5), 1.0),
    ("Crocodile", wild("crocodile"), (0.5, 0.5), 1.0),
    ("Narwhals", wild("narwhal"), (0.45, 0.5), 1.0),
    ("Basket Star", sea("sea6"), (0.75, 0.5), 1.0),
    ("Little Creatures in the Grass", LITTLE_CREATURES, None, 1.0),
    ("Farm Friends", FARM_FRIENDS, None, 1.0),
    ("Fish in the Bay", FISH_BAY, None, 1.0),
]

WORLD = [
    ("Eiffel Tower, Paris", monument("france/eiffelTower"), (0.5, 0.5), 1.0),
    ("Taj Mahal, India", monument("wonders/tajMahal"), (0.5, 0.5), 1.0),
    ("Neuschwanstein Castle, Germany", monument("germany/neuschwansteinCastle"), (0.5, 0.5), 1.0),
    ("Colosseum, Rome", monument("wonders/colosseum"), (0.5, 0.5), 1.0),
    ("Cliff Dwellings, Arizona", monument("usa/navajo"), (0.5, 0.5), 1.0),
    ("Great Pyramid of Giza, Egypt", monument("egypt/greatPyramidOfGiza"), (0.5, 0.5), 1.0),
    ("Mont-Saint-Michel, France", monument("france/montStMichel"), (0.55, 0.5), 1.0),
    ("Great Wall of China", monument("wonders/greatWallofChina"), (0.5, 0.5), 1.0),
    ("Brandenburg Gate, Berlin", monument("germany/brandenburgGate"), (0.5, 0.5), 1.0),
    ("Machu Picchu, Peru", monument("wonders/machuPicchu"), (0.5, 0.5), 1.0),
    ("Chateau de Chambord, France", monument("france/chateaudeChambord"), (0.5, 0.5), 1.0),
    ("Christ the Redeemer, Rio", monument("wonders/christTheRedeemer"), (0.6, 0.5), 1.0),
    ("Hawa Mahal, Jaipur", monument("india/hawaMahal"), (0.5, 0.5), 1.0),
    ("Mount Rushmore, USA", monument("usa/mountRushmore"), (0.5, 0.5), 1.0),
    ("Petra, Jordan", monument("wonders/petra"), (0.5, 0.5), 1.0),
    ("Chenonceau Castle, France", monument("france/chateaudeChenonceau"), (0.5, 0.5), 1.0),
    ("Chichen Itza, Mexico", monument("wonders/chichenItza"), (0.5, 0.5), 1.0),
    ("Gateway of India, Mumbai", monument("india/gatewayofIndia"), (0.5, 0.5), 1.0),
    ("Carcassonne, France", monument("france/citedeCarcassonne"), (0.5, 0.5), 1.0),
    ("Berlin Cathedral", monument("germany/berlinCathedral"), (0.5, 0.5), 1.0),
    ("Golden Temple, Amritsar", monument("india/goldenTemple"), (0.5, 0.5), 1.0),
    ("Pont du Gard, France", monument("france/pontduGard"), (0.5, 0.5), 1.0),
    ("Canyon de Chelly, Arizona", monument("usa/canyondeChelly"), (0.5, 0.5), 1.0),
    ("Mysore Palace, India", monument("india/mysorePalace"), (0.5, 0.5), 1.0),
    ("Schwerin Palace, Germany", monument("germany/schwerinPalace"), (0.5, 0.5), 1.0),
    ("Arles Amphitheatre, France", monument("france/arlesAmphitheater"), (0.5, 0.5), 1.0),
    ("Konark Sun Temple, India", monument("india/konarkSunTemple"), (0.5, 0.5), 1.0),
    ("Rocamadour, France", monument("france/rocamadour"), (0.5, 0.5), 1.0),
    ("Castillo de San Marcos, Florida", monument("usa/castillodeSanMarcos"), (0.5, 0.5), 1.0),
    ("Ajanta Caves, India", monument("india/ajantaCave"), (0.5, 0.5), 1.0),
]

NATURE = [
    ("Yellow Flower", mate("YellowFlower", "Charles Barbin"), (0.5, 0.5), 1.0),
    ("Orange Blossom", mate("FreshFlower", "Jens Ansorg"), (0.5, 0.5), 1.0),
    ("Red Flower in the Garden", mate("Garden", "Charles Barbin"), (0.6, 0.5), 1.0),
    ("Mountain Lake", plasma("Altai"), (0.5, 0.5), 1.0),
    ("Dandelion Meadow", lomiri("seeding_by_Clements_Engelhardt"), (0.5, 0.5), 1.0),
    ("Autumn Leaves", plasma("FallenLeaf"), (0.55, 0.5), 1.0),
    ("Sunset over the Hills", lomiri("sunset_by_Aitzol_Berasategi"), (0.5, 0.5), 1.0),
    ("Boats at Sunset", plasma("EveningGlow"), (0.5, 0.5), 1.0),
    ("Forest Stream", lomiri("life_by_Aitzol_Berasategi"), (0.5, 0.5), 1.0),
    ("Coral Reef", sea("sea3"), (0.5, 0.5), 1.0),
    ("Mountain Path", lomiri("picosdeeuropa_by_Aitzol_Berasategi"), (0.4, 0.5), 1.0),
    ("Autumn Hills", lomiri("aitzgorri_by_Aitzol_Berasategi"), (0.5, 0.5), 1.0),
    ("Ocean Waves", tux("ocean_waves"), (0.5, 0.5), 1.0),
    ("Jetty by the Lake", plasma("BytheWater"), (0.5, 0.5), 1.0),
    ("Grass by the Sea", mate("Dune", "Marco Cogoni, Hylke Bons"), (0.5, 0.5), 1.0),
    ("Leaves in the Sun", tux("sun_behind_leaves"), (0.5, 0.5), 1.0),
    ("Raindrops on Leaves", mate("RainDrops", "blackcombwhistler07"), (0.5, 0.5), 1.0),
    ("Treetops and Sky", tux("trees_above"), (0.5, 0.5), 1.0),
    ("Autumn Tree", plasma("Autumn"), (0.6, 0.5), 1.0),
    ("Trees at Dusk", tux("trees_at_dusk"), (0.5, 0.5), 1.0),
    ("Forest Path", plasma("Path"), (0.5, 0.5), 1.0),
    ("Underwater Rocks", sea("sea2"), (0.5, 0.5), 1.0),
    ("Black Coral", sea("sea4"), (0.5, 0.5), 1.0),
    ("Mossy Log", tux("mossy_log"), (0.5, 0.5), 1.0),
    ("Redwood Crowns", tux("redwoods_above"), (0.5, 0.5), 1.0),
    ("Leafy Branches", lomiri("Dragonfly_by_Bolly"), (0.5, 0.5), 1.0),
    ("Rocky Cliff", tux("cliff"), (0.5, 0.5), 1.0),
    ("Corn Field", tux("corn_maze"), (0.5, 0.5), 1.0),
    ("Star Moss", plasma("OneStandsOut"), (0.5, 0.5), 1.0),
    ("Pebbles", tux("rocks"), (0.5, 0.5), 1.0),
]

LEVELS = (
    [("Animal",) + e for e in ANIMAL] + [("World",) + e for e in WORLD] + [("Nature",) + e for e in NATURE]
)


def picture(source, size, focus, zoom):
    if isinstance(source, Composed):
        return crop_to(source.make(), size)
    return crop_to(source.image(), size, focus, zoom)


def md_cell(text):
    return text.replace("|", "\\|")


def make_levels(root, only):
    folder = os.path.join(root, "levels")
    os.makedirs(folder, exist_ok=True)
    rows = []
    for number, (theme, title, source, focus, zoom) in enumerate(LEVELS, 1):
        name = "level-%03d.jpg" % number
        if not only or number in only:
            save_jpeg(picture(source, LEVEL_SIZE, focus, zoom), os.path.join(folder, name))
            print(name, theme, title)
        rows.append(
            "| %d | %s | %s | %s | %s | %s |"
            % (number, md_cell(title), theme, source.package, md_cell(source.inner), md_cell(source.credit()))
        )
    with open(os.path.join(folder, "SOURCES.md"), "w", encoding="utf-8") as f:
        f.write(
            "# Level pictures\n\n"
            "Levels 1-60 are the Animal theme, 61-90 World, 91-120 Nature. Each picture is cut to 4:3 and\n"
            "scaled to 1024 x 768 from a picture in a Debian package by tools/make_level_pictures.py.\n"
            "The pictures of gcompris-qt-data sit inside its resource archives (`.rcc`); their authors and\n"
            "licences come from the README beside each picture in the archive. The licence texts are in\n"
            "each package's `/usr/share/doc/<package>/copyright`.\n\n"
            "| Level | Title | Theme | Package | File | Licence (author) |\n"
            "| --- | --- | --- | --- | --- | --- |\n"
        )
        f.write("\n".join(rows) + "\n")


# --- The game's art ----------------------------------------------------------------------------

# One side of a piece from (0, 0) to (1, 0) with its knob bulging towards negative y.
KNOB = [(0, 0), (0.36, 0), (0.40, -0.06), (0.34, -0.19), (0.40, -0.30), (0.50, -0.33), (0.60, -0.30),
        (0.66, -0.19), (0.60, -0.06), (0.64, 0), (1, 0)]


def smooth(points, rounds=3):
    for _ in range(rounds):
        out = [points[0]]
        for (ax, ay), (bx, by) in zip(points, points[1:]):
            out += [(0.75 * ax + 0.25 * bx, 0.75 * ay + 0.25 * by), (0.25 * ax + 0.75 * bx, 0.25 * ay + 0.75 * by)]
        points = out + [points[-1]]
    return points


KNOB_PATH = smooth(KNOB)


def cut_lines(size, cell, seed):
    """The cut lines of a puzzle over a picture of size: polylines, each knob facing a random way."""
    rng = random.Random(seed)
    cols, rows = -(-size[0] // cell), -(-size[1] // cell)
    lines = []
    for r in range(1, rows):
        for c in range(cols):
            flip = rng.choice((-1, 1))
            lines.append([(c * cell + x * cell, r * cell + flip * y * cell) for x, y in KNOB_PATH])
    for c in range(1, cols):
        for r in range(rows):
            flip = rng.choice((-1, 1))
            lines.append([(c * cell + flip * y * cell, r * cell + x * cell) for x, y in KNOB_PATH])
    return lines


def font(size):
    return ImageFont.truetype(FONT, size)


def make_splash(folder, source):
    """The game's name over a finished puzzle: a level picture showing the cut lines of its pieces."""
    img = crop_to(source.image(), (1024, 576), (0.5, 0.5)).convert("RGBA")
    lines = Image.new("RGBA", img.size, (0, 0, 0, 0))
    d = ImageDraw.Draw(lines)
    for line in cut_lines(img.size, 128, 11):
        d.line([(x + 1.5, y + 1.5) for x, y in line], fill=(0, 0, 0, 90), width=3)
        d.line(line, fill=(255, 255, 255, 150), width=2)
    img = Image.alpha_composite(img, lines)
    band = Image.new("RGBA", img.size, (0, 0, 0, 0))
    ImageDraw.Draw(band).rounded_rectangle([172, 400, 852, 552], radius=40, fill=(24, 44, 74, 175))
    img = Image.alpha_composite(img, band.filter(ImageFilter.GaussianBlur(3)))
    d = ImageDraw.Draw(img)
    f = font(112)
    text = "Tessarine"
    left, top, right, bottom = d.textbbox((0, 0), text, font=f)
    x, y = (1024 - (right - left)) / 2 - left, 476 - (bottom - top) / 2 - top
    d.text((x + 4, y + 5), text, font=f, fill=(0, 0, 0, 150))
    d.text((x, y), text, font=f, fill=(255, 244, 210, 255))
    # A JPEG: the browser's page shows it while the game downloads, so it is among the first bytes sent.
    save_jpeg(img.convert("RGB"), os.path.join(folder, "splash.jpg"))


def make_menu_background(folder, source):
    """Calm pastel hills, softened and lightened so that buttons read over them."""
    img = crop_to(source.image(), (1280, 720), (0.5, 0.5)).filter(ImageFilter.GaussianBlur(2))
    img = Image.blend(img, Image.new("RGB", img.size, (246, 242, 234)), 0.2)
    save_jpeg(img, os.path.join(folder, "menu-background.jpg"), 180 * 1024)


def make_speaker(folder):
    """A friendly fox who speaks in the help dialog, on a transparent ground."""
    fox = Image.open(io.BytesIO(archive("lang").read("lang/resource/words_sample/fox.webp"))).convert("RGBA")
    fox = fox.crop(fox.getbbox())
    fox.thumbnail((244, 244), Image.LANCZOS)
    out = Image.new("RGBA", (256, 256), (0, 0, 0, 0))
    out.paste(fox, ((256 - fox.width) // 2, (256 - fox.height) // 2), fox)
    out.save(os.path.join(folder, "speaker.png"), optimize=True)




def make_art(root):
    folder = os.path.join(root, "pictures")
    os.makedirs(folder, exist_ok=True)
    def pick(theme, title):
        return next(e for e in theme if e[0] == title)

    splash = pick(ANIMAL, "Red Panda")
    menu = plasma("PastelHills")
    themes = {
        "animal": pick(ANIMAL, "Red Panda"),
        "world": pick(WORLD, "Eiffel Tower, Paris"),
        "nature": pick(NATURE, "Forest Stream"),
    }

    make_splash(folder, splash[1])
    make_menu_background(folder, menu)
    make_speaker(folder)
    for theme, (title, source, focus, zoom) in themes.items():
        save_jpeg(picture(source, (512, 384), focus, zoom), os.path.join(folder, "theme-%s.jpg" % theme), 90 * 1024)

    def row(name, what, source):
        return "| %s | %s | %s | %s | %s |" % (name, what, source.package, md_cell(source.inner), md_cell(source.credit()))

    fox = Source(
        "gcompris-qt-data",
        RCC_DIR + "/lang.rcc: lang/resource/words_sample/fox.webp",
        "Arts4Apps project; the package's copyright entry for lang/resource/words_sample/*",
        "CC-BY-SA-3.0",
        None,
    )
    rows = [
        row("splash.jpg", "The name over the %s picture with jigsaw cut lines" % splash[0].lower(), splash[1]),
        row("menu-background.jpg", "Pastel hills, blurred and lightened", menu),
        row("speaker.png", "A cartoon fox on a transparent ground", fox),
    ]
    rows += [row("theme-%s.jpg" % t, title, source) for t, (title, source, _, _) in themes.items()]
    with open(os.path.join(folder, "SOURCES.md"), "w", encoding="utf-8") as f:
        f.write(
            "# Game pictures\n\n"
            "Made by tools/make_level_pictures.py from pictures in Debian packages. The splash lettering is\n"
            "DejaVu Sans Bold (fonts-dejavu-core, a free font licence). The licence texts are in each\n"
            "package's `/usr/share/doc/<package>/copyright`.\n\n"
            "| File | Picture | Package | File in the package | Licence (author) |\n"
            "| --- | --- | --- | --- | --- |\n"
        )
        f.write("\n".join(rows) + "\n")


def main():
    args = sys.argv[1:]
    only = set()
    if "--only" in args:
        i = args.index("--only")
        only = {int(n) for n in args[i + 1].split(",")}
        del args[i : i + 2]
    root = args[0] if args else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "app", "data")
    if len(LEVELS) != 120 or len({e[2].inner for e in LEVELS}) != 120 or len({e[1] for e in LEVELS}) != 120:
        sys.exit("make_level_pictures: the level list must name 120 different pictures")
    make_levels(root, only)
    make_art(root)


if __name__ == "__main__":
    main()
