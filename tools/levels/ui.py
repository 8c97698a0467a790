"""Small builders for the nodes of scene files: screen rectangles, panels, labels and buttons."""


def rect(anchor, size, offset=(0, 0)):
    """A box of `size` pixels centred on `anchor` (fractions of the parent) moved by `offset` pixels."""
    w, h = size
    x, y = offset
    return {"type": "UIRect", "fields": {"anchorMin": list(anchor), "anchorMax": list(anchor),
                                         "offsetMin": [x - w / 2, y - h / 2], "offsetMax": [x + w / 2, y + h / 2]}}


def fill(anchor_min=(0, 0), anchor_max=(1, 1)):
    """A rectangle spanning a part of its parent, by anchors alone."""
    return {"type": "UIRect", "fields": {"anchorMin": list(anchor_min), "anchorMax": list(anchor_max)}}


def node(name, components=(), children=(), node_id=None, active=True):
    n = {"name": name}
    if node_id:
        n["id"] = node_id
    if not active:
        n["active"] = False
    if components:
        n["components"] = list(components)
    if children:
        n["children"] = list(children)
    return n


def component(kind, component_id=None, enabled=True, **fields):
    c = {"type": kind}
    if component_id:
        c["id"] = component_id
    if not enabled:
        c["enabled"] = False
    if fields:
        c["fields"] = fields
    return c


def text(value, size=24, color=None):
    fields = {"text": value, "fontSize": size}
    if color:
        fields["color"] = color
    return component("UIText", **fields)


def label(name, value, anchor, size, offset=(0, 0), font_size=24, color=None, node_id=None):
    return node(name, [rect(anchor, size, offset), text(value, font_size, color)], node_id=node_id)


def call(target, operation, argument=None, widget_value=False):
    b = {"target": target, "operation": operation}
    if argument is not None:
        b["argument"] = argument
    if widget_value:
        b["widgetValue"] = True
    return b


BUTTON = "#3366B3"
PANEL = [0.09, 0.1, 0.13, 0.94]
TEXT = [0.95, 0.95, 0.97]


def button(name, caption, anchor, size, offset=(0, 0), on_click=(), color=BUTTON, font_size=24, node_id=None,
           extra=()):
    """A coloured button with its caption in a child label; `extra` adds components to the button's node."""
    return node(name, [rect(anchor, size, offset), component("UIImage", color=color),
                       component("UIButton", onClick=list(on_click)), *extra],
                [node(name + " Label", [fill(), text(caption, font_size, TEXT)])], node_id=node_id)


def panel(name, size, shade=True, children=(), node_id=None, active=True, box_color=None):
    """A full-screen layer (a shade that takes the pointer, so nothing behind it can be dragged) holding a
    centred box; the children go into the box."""
    box = node(name + " Box", [rect((0.5, 0.5), size), component("UIImage", color=box_color or PANEL)], children)
    return node(name, [fill(), component("UIImage", color=[0, 0, 0, 0.45 if shade else 0])], [box],
                node_id=node_id, active=active)


def box_panel(name, size, anchor=(0.5, 0.5), offset=(0, 0), shade=0.45, children=(), node_id=None, active=True):
    """A full-screen layer holding a box of `size` placed like `rect`; the shade takes the pointer."""
    box = node(name + " Box", [rect(anchor, size, offset), component("UIImage", color=PANEL)], children)
    return node(name, [fill(), component("UIImage", color=[0, 0, 0, shade])], [box], node_id=node_id, active=active)
