"""Writes scene-file JSON the way a designer reads it: short objects and lists on one line, longer ones
opened up one entry a line."""

import json

WIDTH = 110


def dumps(value, indent=0, used=0):
    """`indent`: the indent of the lines that open up; `used`: columns already taken on the first line."""
    text = json.dumps(value, ensure_ascii=False, separators=(", ", ": "))
    if used + len(text) <= WIDTH or not isinstance(value, (dict, list)) or not value:
        return text
    pad = " " * (indent + 2)
    if isinstance(value, dict):
        items = []
        for k, v in value.items():
            head = pad + json.dumps(k, ensure_ascii=False) + ": "
            items.append(head + dumps(v, indent + 2, len(head)))
    else:
        items = [pad + dumps(v, indent + 2, len(pad)) for v in value]
    return ("{" if isinstance(value, dict) else "[") + "\n" + ",\n".join(items) + "\n" + " " * indent + \
        ("}" if isinstance(value, dict) else "]")


def write(path, value):
    with open(path, "w", encoding="utf-8") as f:
        f.write(dumps(value) + "\n")
