#!/usr/bin/env python3
"""Makes the level scenes, the level select and the build list from the table of levels.

    python3 tools/levels/make_levels.py [--out DATA_FOLDER | --check]

reads tools/levels/levels.csv (one row a level: number, theme, picture, grid, whether an advertisement may
follow it, whether it teaches the game) and tools/levels/level.template.json (one level scene with
{{placeholders}}), and writes app/data/scenes/levels/LevelNNN.scene.json, app/data/scenes/SelectLevel.scene.json
and app/data/scenes/build-list.json. Change the template or the table, then run it again; the results
are committed with them.

In the template a string "{{name}}" on its own becomes the value itself (a number stays a number), a
placeholder inside a longer string is replaced by its text, and an object with "onlyIf": "column" is kept
only in the levels whose column is 1."""

import csv
import json
import os
import re
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import scenejson  # noqa: E402
from ui import BUTTON, TEXT, button, call, component, fill, label, node, rect, text  # noqa: E402

ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))

# The build list: the level select first, so that level N stands at build index N; after the last level
# the finale, then the splash (where the game starts), the menu that the splash leads to, and the chooser.
SELECT = "scenes/SelectLevel"
AFTER_LEVELS = ["scenes/Finale", "scenes/Splash", "scenes/Menu", "scenes/MakeYourOwn", "scenes/Daily",
                "scenes/DailyCalendar", "scenes/Statistics", "scenes/Join"]

SETTINGS = {
    "speaker": "pictures/speaker.png",
    "adAppId": "tessarine-desktop",
    "adUnitId": "between-levels",
}

THEME_COLOURS = {"Animal": "#B8672E", "World": "#2F6FB0", "Nature": "#3C9150"}
THEME_PICTURES = {"Animal": "pictures/theme-animal.jpg", "World": "pictures/theme-world.jpg",
                  "Nature": "pictures/theme-nature.jpg"}
PER_PAGE = 30
COLUMNS = 5
PITCH = 66
BUTTON_SIZE = 56


def hint_limit(level):
    """About one hint for every ten pieces, at least one."""
    return max(1, (level["cols"] * level["rows"] + 5) // 10)


def level_path(n):
    return "scenes/levels/Level%03d" % n


def read_table():
    with open(os.path.join(HERE, "levels.csv"), newline="", encoding="utf-8") as f:
        rows = list(csv.DictReader(f))
    levels = []
    for i, r in enumerate(rows, start=1):
        n = int(r["level"])
        if n != i:
            sys.exit("levels.csv: row %d is level %d; levels must run 1, 2, 3 ... in order" % (i, n))
        levels.append({"level": n, "theme": r["theme"], "picture": r["picture"], "cols": int(r["cols"]),
                       "rows": int(r["rows"]), "ad": r["ad"] == "1", "tutorial": r["tutorial"] == "1"})
    return levels


PLACEHOLDER = re.compile(r"\{\{(\w+)\}\}")


def fill_in(value, values):
    """The template with its placeholders replaced and the objects that do not apply left out."""
    if isinstance(value, dict):
        out = {}
        for k, v in value.items():
            if isinstance(v, dict) and "onlyIf" in v and not values[v["onlyIf"]]:
                continue
            if k != "onlyIf":
                out[k] = fill_in(v, values)
        return out
    if isinstance(value, list):
        return [fill_in(v, values) for v in value
                if not (isinstance(v, dict) and "onlyIf" in v and not values[v["onlyIf"]])]
    if isinstance(value, str):
        whole = PLACEHOLDER.fullmatch(value)
        if whole:
            return values[whole.group(1)]
        return PLACEHOLDER.sub(lambda m: str(values[m.group(1)]), value)
    return value


def select_scene(levels, menu_index):
    themes, page_themes = [], []
    for lv in levels:
        page = (lv["level"] - 1) // PER_PAGE
        if page == len(themes):
            last = min(lv["level"] + PER_PAGE - 1, len(levels))
            themes.append("%s %d - %d" % (lv["theme"], lv["level"], last))
            page_themes.append(lv["theme"])
    pages = len(themes)
    # Each page shows its theme's picture, faint, behind its buttons.
    backdrops = [node("Page Picture %d" % (p + 1),
                      [fill((p / pages, 0), ((p + 1) / pages, 1)),
                       component("UIImage", sprite=page_themes[p].lower(), color=[1, 1, 1, 0.3], raycastTarget=False)])
                 for p in range(pages)]
    assets = {"music": {"type": "audio", "path": "sounds/music.wav"}}
    for theme in sorted(set(page_themes)):
        assets[theme.lower()] = {"type": "texture", "path": THEME_PICTURES[theme]}
    buttons = []
    for lv in levels:
        n = lv["level"]
        page, slot = divmod(n - 1, PER_PAGE)
        row, col = divmod(slot, COLUMNS)
        rows_on_page = (PER_PAGE + COLUMNS - 1) // COLUMNS
        offset = ((col - (COLUMNS - 1) / 2) * PITCH, ((rows_on_page - 1) / 2 - row) * PITCH)
        buttons.append(button(
            "Button%d" % n, str(n), ((page + 0.5) / pages, 0.5), (BUTTON_SIZE, BUTTON_SIZE), offset,
            [call("levels", "LoadScene", n), call("menu", "LoadLevel", n)],
            color=THEME_COLOURS.get(lv["theme"], BUTTON), font_size=24))
    camera = node("Main Camera", [component("Camera", orthographic=True, isMainCamera=True,
                                            backgroundColor=[0.12, 0.14, 0.19])])
    camera["position"] = [0, 0, -10]
    return {
        "format": "tessarine-scene", "version": 1,
        "assets": assets,
        "nodes": [
            camera,
            node("Menu", [component("MainMenu", "menu", musicMain="music"),
                          component("BackKey", onBack=[call("menu", "LoadLevel", menu_index)])]),
            node("Select UI", [fill()], [
                node("Level Pages", [fill(), component("PageStrip", "pages", pageCount=pages, itemsPerPage=PER_PAGE,
                                                       startKey="ReachedLevel", titles=themes, titleLabel="pageTitle",
                                                       previousButton="Previous Page", nextButton="Next Page")], [
                    *backdrops,
                    node("Level Buttons", [fill(), component("LevelManager", "levels", perPage=PER_PAGE,
                                                             lockedNotice="Locked Notice",
                                                             lockedNoticeText="Locked Notice Text")], buttons),
                ]),
                # One point shorter than its text size, so that it ends where the page title's row begins.
                label("Select Title", "Choose a level", (0.5, 1), (320, 49), (0, -35.5), 34),
                label("Page Title", themes[0], (0.5, 1), (320, 40), (0, -80), 24, node_id="pageTitle"),
                button("Previous Page", "<", (0.5, 0), (70, 50), (-120, 48), [call("pages", "PreviousPage")],
                       font_size=30),
                button("Back Button", "Menu", (0.5, 0), (130, 50), (0, 48), [call("menu", "LoadLevel", menu_index)]),
                button("Next Page", ">", (0.5, 0), (70, 50), (120, 48), [call("pages", "NextPage")], font_size=30),
                # Over the lowest row of buttons for a moment, after a tap on a locked level; taps go through.
                node("Locked Notice", [rect((0.5, 0), (352, 36), (0, 100)),
                                       component("UIImage", color=[0.09, 0.1, 0.13, 0.94], raycastTarget=False)], [
                    node("Locked Notice Text", [fill(), text("", 15)]),
                ]),
            ]),
        ],
    }


def main():
    # --out FOLDER writes a data tree elsewhere (the test that the committed scenes are what this makes).
    data = os.path.join(ROOT, "app", "data")
    if sys.argv[1:2] == ["--out"] and len(sys.argv) == 3:
        data = os.path.abspath(sys.argv[2])
    elif sys.argv[1:] == ["--check"]:
        return check()
    elif len(sys.argv) > 1:
        sys.exit("usage: make_levels.py [--out DATA_FOLDER | --check]")
    print("%d levels, %d scenes in the build list" % make(data))
    return 0


def check():
    """Makes everything again in a temporary folder: each file must be the committed one, byte for byte."""
    with tempfile.TemporaryDirectory() as out:
        make(out)
        made = sorted(os.path.relpath(os.path.join(d, f), out) for d, _, fs in os.walk(out) for f in fs)
        differ = []
        for rel in made:
            with open(os.path.join(out, rel), "rb") as a:
                committed = os.path.join(ROOT, "app", "data", rel)
                if not os.path.exists(committed) or open(committed, "rb").read() != a.read():
                    differ.append(rel)
    for rel in differ:
        print("differs from what tools/levels/make_levels.py makes: app/data/" + rel)
    if differ:
        print("%d of %d files were changed by hand: put the change in the table, the template or the tool" %
              (len(differ), len(made)))
        return 1
    print("the %d level files are what tools/levels/make_levels.py makes" % len(made))
    return 0


def make(data):
    scenes = os.path.join(data, "scenes")
    levels = read_table()
    with open(os.path.join(HERE, "level.template.json"), encoding="utf-8") as f:
        template = json.load(f)
    build = [SELECT] + [level_path(lv["level"]) for lv in levels] + AFTER_LEVELS
    select_index = build.index(SELECT)
    menu_index = build.index("scenes/Menu")
    os.makedirs(os.path.join(scenes, "levels"), exist_ok=True)
    for lv in levels:
        values = dict(SETTINGS, **lv, selectIndex=select_index, menuIndex=menu_index, hintLimit=hint_limit(lv),
                      title="%s - Level %d" % (lv["theme"], lv["level"]))
        scenejson.write(os.path.join(data, level_path(lv["level"]) + ".scene.json"),
                        fill_in(template, values))
    scenejson.write(os.path.join(scenes, "SelectLevel.scene.json"), select_scene(levels, menu_index))
    scenejson.write(os.path.join(scenes, "build-list.json"), build)
    return len(levels), len(build)


if __name__ == "__main__":
    sys.exit(main())
