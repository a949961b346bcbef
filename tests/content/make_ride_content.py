#!/usr/bin/env python3
"""Writes the story ride content: templates, animation controllers and the ride levels.

Run from the repository root:  python3 tests/content/make_ride_content.py
The JSON it writes is committed; edit the numbers here and run it again rather than editing the
files by hand, so the seven levels stay alike. World units and the road geometry follow
docs/ART.md (lanes "1".."4" at y -0.5 .. -3.5, pavements at 0.5 and -4.5); UI is laid out in
px on the 1920 x 1080 canvas.
"""
import json
import os
import random
import re

ROOT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", ".."))
CONTENT = os.path.join(ROOT, "content")

# ---------------------------------------------------------------------------------------------
# output


def _compact(text):
    # Short arrays of numbers or strings on one line: [x, y] reads better than five lines.
    pattern = re.compile(r"\[\s*((?:-?[\d.e+-]+|\"[^\"\n]*\"|true|false)(?:,\s*(?:-?[\d.e+-]+|\"[^\"\n]*\"|true|false))*)\s*\]")
    def one_line(m):
        items = [s.strip() for s in re.split(r",\s*\n\s*", m.group(1))]
        joined = "[" + ", ".join(items) + "]"
        return joined if len(joined) <= 100 else m.group(0)
    return pattern.sub(one_line, text)


def write(rel, data):
    path = os.path.join(CONTENT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    text = _compact(json.dumps(data, ensure_ascii=False, indent=1)) + "\n"
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def obj(name, components=None, children=None, **keys):
    o = {"name": name}
    for k in ("tag", "layer", "active", "position", "rotation", "scale"):
        if k in keys:
            o[k] = keys[k]
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def inst(template, name, overrides=None, **keys):
    o = {"template": template, "name": name}
    for k in ("tag", "layer", "active", "position", "rotation", "scale"):
        if k in keys:
            o[k] = keys[k]
    if overrides:
        o["overrides"] = overrides
    return o


def comp(type_, **fields):
    c = {"type": type_}
    c.update(fields)
    return c


def sprite(name, layer="Default", order=0, **more):
    return comp("SpriteRenderer", sprite=name, sorting_layer=layer, order=order, **more)


def trigger(size, offset=(0, 0)):
    return comp("BoxCollider", is_trigger=True, size=list(size), offset=list(offset))


KINEMATIC = {"type": "Rigidbody", "body_type": "kinematic"}


def template(rel, o):
    write(os.path.join("templates", rel), {"format": 1, "object": o})


# ---------------------------------------------------------------------------------------------
# road geometry (docs/ART.md)

LANE_Y = [-0.5, -1.5, -2.5, -3.5]          # spawner lanes 0..3 = sorting layers "1".."4"
NEAREST_FIRST = [[0, y] for y in reversed(LANE_Y)]  # the rider's waypoints count from the nearest
SEGMENT = 20.0                              # road_segment width, units

# ---------------------------------------------------------------------------------------------
# rides

# key, object name the rider gives itself, scene values of `player`.
#   speed: starting speed, top: Max_Speed, accel: timehighSpeed (units/s^2), fuel: Petrol_use (s)
#   lift: how far the sprites sit above the ride's root, cancelling the lane array's vertical
#   offset for that ride (dino rides 0.5 higher, the goat 1 lower) so every ride keeps its wheels
#   or feet on the lane line.
RIDES = [
    # key          speed  top  accel fuel  brake lift  motorbike
    ("gazi",       11.0, 18.0, 4.0,  90,  0.25,  0.0, True),
    ("yamaha",     11.5, 19.0, 4.5,  92,  0.25,  0.0, True),
    ("kavasoki",   12.5, 21.0, 5.0,  88,  0.2,   0.0, True),
    ("digri",      11.0, 18.5, 4.5,  105,  0.2,   0.0, True),
    ("usa",        12.0, 20.0, 4.5,  95,  0.2,   0.0, True),
    ("800",        12.5, 22.0, 5.5,  95,  0.2,   0.0, True),
    ("donkey",     10.0, 16.0, 3.5, 115,  0.2,   0.0, False),
    ("shotormorgh", 12.0, 20.0, 6.0, 105,  0.2,   0.0, False),
    ("dino",       11.0, 19.0, 5.0,  110,  0.2,  -0.5, False),
    ("goat",       11.5, 18.5, 5.0,  110,  0.2,   1.0, False),
]


def ride_controller(key, motorbike):
    base = f"ride_{key}"
    up = f"ride_{key}_up" if motorbike else base
    fall = f"ride_{key}_fall" if motorbike else base
    hero, hero_up = "zulan_{label}", ("zulan_{label}_up" if motorbike else "zulan_{label}")
    hurt = "zulan_hurt_{label}"

    # Each state poses the ride's two children: the bike (or animal) and the hero in the outfit
    # its sprite resolver shows. The brake state also gives the brake its length (0.8 s).
    def pose(ride, rider, **clip):
        return {"clip": {"target": "ride", "frames": [ride], **clip},
                "tracks": [{"target": "zulan", "frames": [rider], **clip}]}

    return {
        "format": 1,
        "parameters": [
            {"name": "tak1", "type": "bool", "default": False},
            {"name": "tak2", "type": "bool", "default": False},
            {"name": "tak3", "type": "bool", "default": False},
            {"name": "damage", "type": "bool", "default": False},
            {"name": "break", "type": "trigger"},
            {"name": "fall", "type": "trigger"},
        ],
        "default_state": "ride",
        "states": [
            {"name": "ride", **pose(base, hero, loop=True)},
            {"name": "wheelie", **pose(up, hero_up, loop=True)},
            {"name": "break", **pose(base, hero, durations=[0.8], loop=False),
             "behaviours": ["state_break"]},
            {"name": "damage", **pose(base, hurt, loop=True)},
            {"name": "fall", **pose(fall, hurt, loop=False)},
        ],
        "transitions": [
            {"from": "any", "to": "fall", "conditions": [{"parameter": "fall"}]},
            {"from": "ride", "to": "break", "conditions": [{"parameter": "break"}]},
            {"from": "wheelie", "to": "break", "conditions": [{"parameter": "break"}]},
            {"from": "damage", "to": "break", "conditions": [{"parameter": "break"}]},
            {"from": "break", "to": "ride", "exit_time": True},
            {"from": "ride", "to": "wheelie", "conditions": [{"parameter": "tak1"}]},
            {"from": "ride", "to": "wheelie", "conditions": [{"parameter": "tak2"}]},
            {"from": "ride", "to": "wheelie", "conditions": [{"parameter": "tak3"}]},
            {"from": "wheelie", "to": "ride", "conditions": [
                {"parameter": "tak1", "value": False}, {"parameter": "tak2", "value": False},
                {"parameter": "tak3", "value": False}]},
            {"from": "ride", "to": "damage", "conditions": [{"parameter": "damage"}]},
            {"from": "damage", "to": "ride", "conditions": [{"parameter": "damage", "value": False}]},
        ],
    }


def ride_template(key, speed, top, accel, fuel, brake, lift):
    y = lift
    return obj(
        f"ride_{key}", tag="Player", layer="player",
        components=[
            comp("player", normal_speed=speed, Max_Speed=top, timehighSpeed=accel,
                 scale_down=1.0, damage_break=brake, Petrol_use=fuel, speed_Move=6.0,
                 rayhit=4.0, offsetup=[1.2, round(y + 0.9, 2)], offsetdown=[1.2, round(y + 0.3, 2)]),
            trigger((1.0, 0.7), (0, round(y + 0.4, 2))),
            KINEMATIC,
            comp("Animator", controller=f"ride_{key}"),
        ],
        children=[
            obj("ride", position=[0, y], components=[sprite(f"ride_{key}", "4", 0)]),
            obj("zulan", position=[0, y], components=[
                sprite("zulan_A", "4", 1), comp("SpriteResolver", category="zulan", label="A")]),
        ])


def write_rides():
    for key, speed, top, accel, fuel, brake, lift, motorbike in RIDES:
        write(f"animations/ride_{key}.json", ride_controller(key, motorbike))
        template(f"ride/ride_{key}.json", ride_template(key, speed, top, accel, fuel, brake, lift))


# ---------------------------------------------------------------------------------------------
# traffic, chasers, pickups, effects

SIREN = "siren"  # looping siren of the police vehicles


def write_traffic():
    for n in range(1, 5):
        template(f"traffic/car_{n}.json", obj(
            f"car_{n}", tag="car",
            components=[comp("car"), trigger((3.4, 0.9), (0, 0.5)), KINEMATIC],
            children=[obj("body", components=[sprite(f"car_{n}", "2")])]))
    template("traffic/police_car.json", obj(
        "police_car", tag="car",
        components=[comp("vvv", sprit="hud_icon_police"), trigger((3.6, 0.9), (0, 0.5)), KINEMATIC,
                    comp("AudioSource", clip=SIREN, loop=True, volume=0.6)],
        children=[obj("body", components=[sprite("police_car", "2")])]))
    # Parked at y -5.5 by the spawner, on the near pavement; the collider lets the remover
    # behind the camera clear it, so a later police car can be parked.
    template("traffic/police_parked.json", obj(
        "police_parked",
        components=[comp("carpolice", motorpolice="motor_police"), trigger((3.6, 1.0), (0, 0.5)),
                    comp("AudioSource", clip=SIREN, loop=False, volume=0.7)],
        children=[obj("body", components=[sprite("police_parked", "5", 2)])]))
    # Chasers carry no collider: their own distance rules end them, and the remover behind the
    # camera must never take one.
    template("traffic/motor_police.json", obj(
        "motor_police",
        components=[comp("motorpolice", speed=16.0, sprit="hud_icon_police"),
                    comp("AudioSource", clip=SIREN, loop=True, volume=0.6)],
        children=[obj("body", components=[sprite("motor_police", "4")])]))
    template("traffic/gangster.json", obj(
        "gangster",
        components=[comp("Gangester", speed=14.0)],
        children=[obj("body", components=[sprite("gangster", "4")])]))

    # Pedestrians: the tag is the kind. Shouts reuse the voice lines (cheers, "akh", "my back").
    peds = [
        ("ped_man", "peple", ["akh"], "akh"),
        ("ped_boy", "boy", ["moee1", "moee2", "moee3"], "moee1"),
        ("ped_oldman", "oldman", ["akh", "kamaram", "fall2"], "kamaram"),
        ("ped_girl", "girl", ["moee4", "moee5"], "moee4"),
    ]
    for name, tag, clips, own in peds:
        # The tall box reaches from the far pavement down into lane "1", where the rider
        # brushes past; the lane test decides the rest.
        template(f"traffic/{name}.json", obj(
            name, tag=tag,
            components=[sprite(name, "5"),
                        comp("peple", speed=1.0, gangester="gangster", clip=clips),
                        comp("AudioSource", clip=own, volume=0.9),
                        trigger((0.7, 2.4)), KINEMATIC]))

    obstacles = [("obstacle_cone", (0.5, 0.6), (0, 0.3)),
                 ("obstacle_barrier", (1.2, 0.7), (0, 0.35)),
                 ("obstacle_hole", (1.0, 0.5), (0, 0))]
    for name, size, off in obstacles:
        template(f"traffic/{name}.json", obj(
            name, tag="obstacle", components=[sprite(name, "2"), trigger(size, off)]))
    for name, size in (("roadside_box", (0.8, 0.8)), ("roadside_cart", (1.6, 1.2))):
        template(f"traffic/{name}.json", obj(
            name, tag="obstacle",
            components=[sprite(name, "0"), comp("obstacls"), trigger(size, (0, size[1] / 2))]))

    coins = []
    for i in range(5):
        coins.append(obj(f"coin_{i}", position=[round(i * 0.7, 2), 0.35], components=[
            sprite("coin", "2"), comp("coin_collostion", effect_coin="fx_sparkle"),
            trigger((0.5, 0.5)), KINEMATIC]))
    template("pickups/coin_row.json", obj("coin_row", children=coins))
    template("pickups/fuel_can.json", obj(
        "fuel_can", tag="fule", components=[sprite("fuel_can", "2"), trigger((0.6, 0.6))],
        children=[]))
    template("pickups/turbo.json", obj(
        "turbo", tag="turbo", components=[sprite("turbo", "2"), trigger((0.6, 0.6))]))
    template("pickups/pin.json", obj(
        "pin", tag="pin", components=[sprite("pin", "2"), trigger((0.5, 0.4), (0, 0.2)), KINEMATIC]))

    # Effects draw over the road.
    # The near-miss flash rides along on the rider and goes by itself.
    template("fx/fx_nearmiss.json", obj("fx_nearmiss", position=[0, 1.0],
                                         components=[sprite("fx_nearmiss", "obstacl", 5),
                                                     comp("DestroyAfter", seconds=1)]))
    template("fx/fx_crash.json", obj("fx_crash", components=[sprite("fx_crash", "obstacl", 6)]))
    template("fx/fx_sparkle.json", obj("fx_sparkle", components=[sprite("fx_sparkle", "UI", 20)]))
    template("fx/fx_turbo_trail.json", obj("fx_turbo_trail", position=[-0.9, 0.45],
                                            components=[sprite("fx_turbo_trail", "obstacl", 4)]))
    # A victory coin pops up on the victory panel and flies to its counter.
    template("fx/coin_victory.json", obj("coin_victory", components=[
        sprite("coin", "UI", 30), comp("CoinV", Scale_=[1, 1])]))


def write_road():
    # road_segment: 20 x 6, centred at y -2 (far pavement, four lanes, near pavement). Two
    # spawn markers up in the sky band (y 3), where only the spawner's box reaches; a level
    # switches off the ones it does not want, which sets its traffic density.
    template("road/road_segment.json", obj(
        "road_segment", position=[0, -2],
        components=[sprite("road_segment", "Default", 2)],
        children=[
            obj("Respawn", tag="Respawn", position=[0, 5], components=[trigger((1, 1))]),
            obj("Respawn_half", tag="Respawn", position=[-10, 5], components=[trigger((1, 1))]),
        ]))


# ---------------------------------------------------------------------------------------------
# animation controllers of the HUD


def write_ui_animations():
    write("animations/ui_shake.json", {
        "format": 1,
        "parameters": [{"name": "shake", "type": "trigger"}],
        "default_state": "idle",
        "states": [
            {"name": "idle"},
            {"name": "shake", "clip": {"frames": ["hud_coin"], "durations": [0.25], "loop": False}},
        ],
        "transitions": [
            {"from": "any", "to": "shake", "conditions": [{"parameter": "shake"}]},
            {"from": "shake", "to": "idle", "exit_time": True},
        ],
    })
    # "idle" true is the low-fuel state: the warning blinks.
    write("animations/fuel_warning.json", {
        "format": 1,
        "parameters": [{"name": "idle", "type": "bool", "default": False}],
        "default_state": "calm",
        "states": [
            {"name": "calm", "clip": {"frames": ["hud_fuel_warning"], "loop": True}},
            {"name": "blink", "clip": {"frames": ["hud_fuel_warning", "hud_fuel_warning_dim"],
                                       "frame_duration": 0.25, "loop": True}},
        ],
        "transitions": [
            {"from": "calm", "to": "blink", "conditions": [{"parameter": "idle"}]},
            {"from": "blink", "to": "calm", "conditions": [{"parameter": "idle", "value": False}]},
        ],
    })


# ---------------------------------------------------------------------------------------------
# UI helpers

INK, CHALK, SAFFRON = "#2B2233", "#FFF8EC", "#FFC233"
GREEN, RED, POMEGRANATE, PISTACHIO = "#00FF00", "#FF0000", "#E0334A", "#9BD45A"
CLEAR = [1, 1, 1, 0]
WHITE = "#FFFFFF"


def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5), stretch=False):
    if stretch:
        return comp("RectTransform", anchor_min=[0, 0], anchor_max=[1, 1], pivot=[0.5, 0.5],
                    anchored_position=[0, 0], size_delta=[0, 0])
    return comp("RectTransform", anchor_min=list(anchor), anchor_max=list(anchor),
                pivot=list(pivot), anchored_position=list(pos), size_delta=list(size))


def image(sprite_name, color=WHITE, **more):
    return comp("Image", sprite=sprite_name, color=color, **more)


def text(t, size=40, color=INK, **more):
    return comp("Text", text=t, font_size=size, color=color, **more)


def fill_image(sprite_name, amount, color=WHITE):
    return comp("Image", sprite=sprite_name, color=color, filled=True, fill_method="horizontal",
                fill_amount=amount, raycast_target=False)


def label(t, size=40, color=INK, pos=(0, 0), box=(300, 80), name="label"):
    return obj(name, components=[rect(pos=pos, size=box), text(t, size, color)])


def bind(target, component, handler):
    return {"target": target, "component": component, "handler": handler}


GM = "GameManager"


def gm(handler):
    return bind(GM, "Gamemanager", handler)


def button(name, sprite_name, on_click=None, on_press=None, on_release=None, key=None,
           anchor=(0.5, 0.5), pos=(0, 0), size=(140, 140), caption=None, caption_size=40):
    b = comp("Button")
    if on_click:
        b["on_click"] = on_click
    if on_press:
        b["on_press"] = on_press
    if on_release:
        b["on_release"] = on_release
    if key:
        b["key"] = key
    kids = []
    if caption:
        kids.append(obj("label", components=[
            rect(pos=(0, -size[1] / 2 - 34), size=(size[0] + 120, 56)),
            text(caption, caption_size, INK, bold=True)]))
    return obj(name, components=[rect(anchor, pos, size), image(sprite_name), b], children=kids)


def panel(name, title, children, active=False):
    return obj(name, active=active, components=[rect(size=(900, 600)), image("panel_bg")],
               children=[obj("title", components=[rect(pos=(200, 243), size=(380, 90)),
                                                  text(title, 52, CHALK, bold=True)])] + children)


def panel_button(name, sprite_name, handler_binding, x, y=-170, caption=None):
    return button(name, sprite_name, on_click=[handler_binding], pos=(x, y), size=(270, 90),
                  caption=caption, caption_size=30)


# ---------------------------------------------------------------------------------------------
# the ride HUD and panels


def hud(text_color):
    bar_row = [
        obj("coin_BG", components=[rect((0, 1), (90, -70), (80, 80)), image("hud_coin"),
                                   comp("Animator", controller="ui_shake")]),
        obj("txt_coin", components=[rect((0, 1), (250, -70), (240, 80)),
                                    text("0", 56, text_color, bold=True, align="left")]),
        obj("target_back", components=[rect((0.5, 1), (0, -60), (620, 64)), image("hud_bar_back")],
            children=[obj("bar_target", components=[
                rect((0, 0.5), (16, 0), (588, 36), pivot=(0, 0.5)), fill_image("hud_bar_fill", 0)])]),
        obj("fuel_back", components=[rect((1, 1), (-250, -60), (440, 60)), image("hud_fuel_back")],
            children=[
                obj("bar_petrol", components=[
                    rect((0, 0.5), (68, 0), (354, 28), pivot=(0, 0.5)),
                    fill_image("hud_fuel_fill", 1, GREEN)]),
                obj("petrol_warning (1)", components=[
                    rect((0, 0.5), (34, 0), (56, 56)), image("hud_fuel_warning", raycast_target=False),
                    comp("Animator", controller="fuel_warning")]),
            ]),
        obj("speedo", components=[rect((1, 1), (-150, -235), (260, 260)),
                                  image("hud_speedo", raycast_target=False)],
            children=[obj("flashmeter", components=[
                rect((0.5, 0.5), (0, 0), (24, 120), pivot=(0.5, 0.1167)),
                image("hud_needle", raycast_target=False)])]),
        obj("lent_back", components=[rect((0, 0), (200, 225), (310, 34)), image("hud_bar_back")],
            children=[obj("Lent", components=[
                rect((0, 0.5), (8, 0), (294, 18), pivot=(0, 0.5)), fill_image("hud_bar_fill", 0)])]),
        # Chaser markers start fully transparent; the chasers and the spawner colour them.
        obj("bg_P", components=[rect((1, 0.5), (-90, 120), (110, 110)),
                                image("hud_icon_police", CLEAR, raycast_target=False)]),
        obj("bg_W", components=[rect((0, 0.5), (90, 120), (110, 110)),
                                image("hud_icon_wanted", CLEAR, raycast_target=False)]),
        obj("bg_G", components=[rect((0, 0.5), (90, -20), (110, 110)),
                                image("hud_icon_gangster", CLEAR, raycast_target=False)]),
    ]
    controls = [
        button("btn_tak3", "btn_wheelie3", on_press=[gm("btn_click_tak3")],
               on_release=[gm("btn_relise_tak3")], key="3", anchor=(1, 0), pos=(-440, 120)),
        button("btn_tak2", "btn_wheelie2", on_press=[gm("btn_click_tak2")],
               on_release=[gm("btn_relise_tak2")], key="2", anchor=(1, 0), pos=(-280, 120)),
        button("btn_tak1", "btn_wheelie1", on_press=[gm("btn_click_tak1")],
               on_release=[gm("btn_relise_tak1")], key="1", anchor=(1, 0), pos=(-120, 120)),
        button("btn_break", "btn_brake", on_press=[gm("btn_Break")], key="B",
               anchor=(0, 0), pos=(120, 120)),
        button("btn_beeb", "btn_horn", on_press=[gm("btn_beeb")], key="H",
               anchor=(0, 0), pos=(280, 120)),
    ]
    near_miss = obj("moeetxt", active=False, scale=0.4, components=[
        rect((0.5, 0.5), (0, -150), (700, 120)),
        text("ایول! +۵ سکه", 72, [1, 0.761, 0.2, 0], bold=True), comp("moeetxt")])

    victory = panel("victory_panel", "پیروزی!", [
        label("سطح مهارت:", 44, INK, (170, 125), (420, 70), "lbl_lvl"),
        obj("txt_lvl", components=[rect(pos=(-190, 125), size=(260, 70)), text("0", 48, INK, bold=True)]),
        label("فرار از تعقیب:", 44, INK, (170, 62), (420, 70), "lbl_run"),
        obj("txt_run", components=[rect(pos=(-190, 62), size=(260, 70)), text("0", 48, INK, bold=True)]),
        label("مسافت تک‌چرخ:", 44, INK, (170, -1), (420, 70), "lbl_tak"),
        obj("txt_tak", components=[rect(pos=(-190, -1), size=(260, 70)), text("0", 48, INK, bold=True)]),
        obj("skill_back", components=[rect(pos=(0, -65), size=(520, 56)), image("hud_skill_back")],
            children=[obj("bar_skill", components=[
                rect((0, 0.5), (16, 0), (488, 28), pivot=(0, 0.5)), fill_image("hud_skill_fill", 0)])]),
        obj("Level_up", active=False, components=[rect(pos=(0, -108), size=(700, 50)),
                                                  text("سطح مهارت بالا رفت! +۲۰ سکه", 36, POMEGRANATE, bold=True)]),
        obj("coin_BGV", components=[rect(pos=(-370, 243), size=(70, 70)), image("hud_coin"),
                                    comp("Animator", controller="ui_shake")]),
        obj("txt_coinV", components=[rect(pos=(-240, 243), size=(170, 70)),
                                     text("0", 44, CHALK, bold=True, align="left")]),
        panel_button("btn_menu", "btn_menu", gm("btn_menu"), -290, caption="منو"),
        panel_button("btn_retry", "btn_retry", gm("btn_againe"), 0, caption="دوباره"),
        panel_button("btn_next", "btn_next", gm("btn_contineo_"), 290, caption="مرحله بعد"),
    ])
    game_over = panel("panel_gameOver", "تصادف کردی!", [
        obj("bg_fall", components=[rect(pos=(0, 40), size=(220, 220)),
                                   image("hud_icon_fall", raycast_target=False)]),
        panel_button("btn_menu", "btn_menu", gm("btn_menu"), -160, caption="منو"),
        panel_button("btn_retry", "btn_retry", gm("btn_againe"), 160, caption="دوباره"),
    ])
    failure = panel("panel_Failure", "رقیب زودتر رسید!", [
        label("دفعه بعد جلوتر باش", 44, INK, (0, 40), (700, 80), "hint"),
        panel_button("btn_menu", "btn_menu", gm("btn_menu"), -160, caption="منو"),
        panel_button("btn_retry", "btn_retry", gm("btn_againe"), 160, caption="دوباره"),
    ])
    ads = panel("Panel_ADS", "بنزین تمام شد!", [
        label("با ۲۰۰ سکه باک را پر کن و ادامه بده", 42, INK, (0, 100), (820, 80), "offer"),
        obj("ads_back", components=[rect(pos=(0, 0), size=(620, 64)), image("hud_bar_back")],
            children=[obj("bar_ads", components=[
                rect((0, 0.5), (16, 0), (588, 36), pivot=(0, 0.5)), fill_image("hud_bar_fill", 1)])]),
        panel_button("btn_exit", "btn_retry", gm("btn_exit_petrol"), -160, caption="از اول"),
        panel_button("btn_continue", "btn_continue", gm("btn_Ads"), 160, caption="ادامه"),
    ])
    gift = panel("panel_Gift", "هدیه!", [
        obj("gift_coin", components=[rect(pos=(0, 50), size=(160, 160)), image("hud_coin")]),
        label("۱۰۰ سکه هدیه گرفتی", 48, INK, (0, -60), (700, 80), "gift_text"),
        panel_button("btn_ok", "btn_continue", gm("closee_gift"), 0, caption="باشه"),
    ])
    stars = [obj(f"star_{i}", components=[rect(pos=(-240 + 120 * i, 20), size=(100, 100)),
                                          image("hud_star", raycast_target=False)])
             for i in range(5)]
    star = panel("panel_star", "از بازی خوشت آمد؟", [
        label("به زولان در بازار امتیاز بده", 42, INK, (0, 120), (800, 70), "ask"),
        *stars,
        panel_button("btn_later", "btn_menu", gm("closestar"), -160, caption="بعداً"),
        panel_button("btn_yes", "btn_continue", gm("btn_yesstar"), 160, caption="امتیاز می‌دهم"),
    ])
    tapsell = panel("Panel_tapsell", "پیشنهاد ویژه", [
        label("موتورهای تازه در گاراژ منتظرت هستند", 42, INK, (0, 60), (820, 80), "offer"),
        panel_button("btn_close", "btn_continue", gm("Close_Tapsell_ads"), 0, caption="بستن"),
    ])
    loading = obj("Panel_loading", active=False, components=[
        rect(stretch=True), image("", [0.17, 0.13, 0.2, 0.85])], children=[
        label("در حال بارگذاری...", 56, CHALK, (0, 80), (900, 90), "loading_text"),
        obj("loading_back", components=[rect(pos=(0, -20), size=(620, 64)), image("hud_bar_back")],
            children=[obj("img_loding_", components=[
                rect((0, 0.5), (16, 0), (588, 36), pivot=(0, 0.5)), fill_image("hud_bar_fill", 0)])]),
    ])
    return obj("Canvas", components=[comp("Canvas"), rect(stretch=True)], children=[
        obj("Panel_bar", components=[rect(stretch=True)], children=bar_row),
        obj("panel_move", components=[rect(stretch=True)], children=controls),
        near_miss, victory, game_over, failure, ads, gift, star, tapsell, loading,
    ])


# ---------------------------------------------------------------------------------------------
# sounds

EFFECTS = (["coin", "break", "accident", "petrol", "victory", "failure", "bar_skill"]
           + [("800" if k == "800" else f"zulan_{k}") for k, *_ in RIDES]
           + ["beeb", "beeb_donkey", "beeb_dino", "beeb_goat",
              "collosion", "akh", "kamaram", "explotion"])
LOOPING = {("800" if k == "800" else f"zulan_{k}") for k, *_ in RIDES} - {"zulan_shotormorgh"}
VOICES = ([f"startzulan{i}" for i in (1, 2)] + [f"moee{i}" for i in range(1, 7)]
          + [f"fall{i}" for i in range(1, 9)] + ["getpetrol"] + [f"coin{i}" for i in (1, 2)]
          + [f"tackpolice{i}" for i in (1, 2, 3)] + [f"police{i}" for i in (1, 2)]
          + ["warningpolice"])


def sound_manager(music_clip):
    sounds = []
    for name in EFFECTS:
        vol = 0.6 if name in LOOPING else 0.9
        sounds.append({"name": name, "clip": name, "volome": vol, "loop": name in LOOPING})
    dialogs = [{"name": n, "clip": n, "volome": 1.0, "loop": False} for n in VOICES]
    return obj("sound_manager", components=[comp(
        "sound_manager", sounds=sounds, dialogs=dialogs,
        musics=[{"clip": music_clip, "volome": 0.45, "loop": True}])])


# ---------------------------------------------------------------------------------------------
# ride levels

THEMES = {
    # theme: far tile, near tile, road tile, sky, HUD text colour, sun
    "city_morning": ("bg_city_morning_far", "bg_city_morning_near", "road_segment", "#9EE3FF", INK, True),
    "city_noon": ("bg_city_noon_far", "bg_city_noon_near", "road_segment", "#9EE3FF", INK, True),
    "highway": ("bg_highway_far", "bg_highway_near", "road_segment", "#9EE3FF", INK, True),
    "bazaar": ("bg_bazaar_street_far", "bg_bazaar_street_near", "road_segment", "#9EE3FF", INK, True),
    "desert": ("bg_desert_road_far", "bg_desert_road_near", "road_segment_desert", "#FF8A2A", INK, True),
    "night_city": ("bg_night_city_far", "bg_night_city_near", "road_segment", "#2F5DC8", CHALK, False),
}

ALL_PEDS = ["ped_boy", "ped_girl", "ped_oldman"]
WITH_GANGSTER = ["ped_man", "ped_man", "ped_boy", "ped_girl", "ped_oldman"]
NEVER = 100000  # odds divisor for a kind a level leaves out (the lists still hold a template)

# scene, theme, mount_target (units), spawn-marker spacing (units, a multiple of 10: one wave,
# so one car, per spacing of road); obstacle, coin, pedestrian odds divisors; pedestrian list;
# parked police divisor or None; driving police divisor or None; music; turbos (count).
# Traffic ahead moves at 5 to 7 units/s, so the rider meets about one car per
# spacing x speed / (speed - 6) units: 40 is light, 20 is busy.
LEVELS = [
    ("ride_1", "city_morning", 700, 40, NEVER, 2, 3, ALL_PEDS, None, None, "music_ride1", 2),
    ("ride_2", "city_morning", 800, 30, 6, 2, 3, ALL_PEDS, None, None, "music_ride2", 2),
    ("ride_4", "city_noon", 900, 30, 7, 2, 3, ALL_PEDS, 6, None, "music_ride1", 3),
    ("ride_5", "highway", 1050, 40, 6, 3, 5, ALL_PEDS, None, 5, "music_ride2", 3),
    ("ride_7", "bazaar", 1150, 40, 8, 2, 2, WITH_GANGSTER, None, None, "music_ride1", 3),
    ("ride_12", "desert", 1350, 40, 8, 3, 3, WITH_GANGSTER, 8, 6, "music_ride2", 4),
    ("ride_14", "night_city", 1500, 40, 8, 3, 4, WITH_GANGSTER, 5, 4, "music_ride1", 4),
]
RUN_OUT = 200.0  # road beyond the target: the rider rides on out of view, the spawner keeps ahead


def road(theme_road, length, spacing):
    segs = []
    n = int((length + RUN_OUT) // SEGMENT) + 2
    for i in range(n):
        x = -SEGMENT + SEGMENT * i
        ov = {}
        if theme_road != "road_segment":
            ov["."] = {"components": {"SpriteRenderer": {"sprite": theme_road}}}
        # Markers stand every `spacing` units from x = 0; behind the start line there is none.
        centre, half = x, x - SEGMENT / 2
        if not (centre >= 0 and centre % spacing == 0):
            ov["Respawn"] = {"active": False}
        if not (half >= 0 and half % spacing == 0):
            ov["Respawn_half"] = {"active": False}
        segs.append(inst("road_segment", f"road_{i}", ov or None, position=[x, -2]))
    return obj("road", children=segs)


def backdrops(far, near, sun):
    # Far skyline: three copies side by side, each scaled to 25 units so the copy ahead covers
    # even a 19.5:9 screen at the moment one hops; it follows 70 % of the camera's motion.
    far_copies = [obj(f"bg_far_{i}", position=[-25 + 25 * i, 1], scale=1.25, components=[
        sprite(far, "Default", 0), comp("ParalloxBG", cam="Main Camera", parallxeffect=0.7)])
        for i in range(3)]
    layers = [obj("bg_far", children=far_copies),
              # Tiled across the screen by repet_bg on the camera and recycled as it moves.
              obj("bg_near", position=[0, 1], components=[sprite(near, "Default", 1)])]
    return layers


def camera(sky, sun, spawner):
    spawner_points = [obj(f"point_{i}", position=[0, y]) for i, y in enumerate(LANE_Y)]
    kids = [
        # The spawner rides with the camera (and so with the rider): its box, up at y 3, meets
        # the road's "Respawn" markers one by one.
        obj("spawner", position=[0, 0, 10],
            components=[spawner, trigger((1, 1), (0, 3)), KINEMATIC],
            children=spawner_points),
        # Far behind the rider (about 42 units, beyond the chasers' 35-unit escape), the remover
        # clears whatever the ride has left behind.
        obj("out_bounds", position=[-40, -2, 10],
            components=[comp("desroy_outBounds"), trigger((2, 12)), KINEMATIC]),
    ]
    if sun:
        kids.append(obj("sun", position=[-4.2, 3.2, 10],
                        components=[sprite("bg_wheel", "Default", -1), comp("rotate_Wheel")]))
    return obj("Main Camera", tag="MainCamera", position=[0, 0, -10], components=[
        comp("Camera", orthographic_size=5, background=sky),
        comp("camera_Fallow", offset=[2.22, 0, 0], vertical_falow=False),
        comp("repet_bg", levels=["bg_near"], choke=0.02, scrollSpeed=0),
    ], children=kids)


def spawner_component(level):
    (_, _, _, _, obstacle, coin, peds_odds, peds, police, moving, _, _) = level
    return comp(
        "spawnObjects",
        points=[f"Main Camera/spawner/point_{i}" for i in range(4)],
        Parent_objects=[f"lanes/{i + 1}" for i in range(4)],
        Cars=["car_1", "car_2", "car_3", "car_4"],
        obstacles=["obstacle_cone", "obstacle_barrier", "obstacle_hole"],
        spawn_obstacle=obstacle,
        coin="coin_row", spawn_coin_num=coin,
        petrol="fuel_can",
        peple=peds, spawn_peple=peds_odds,
        isSpawnPolice=police is not None, Police="police_parked",
        spawn_police=police if police is not None else NEVER,
        isSpawnPolicemoving=moving is not None, Policemoving="police_car",
        spawn_policemoving=moving if moving is not None else NEVER)


def game_manager(length):
    lanes = NEAREST_FIRST
    p = "Canvas/"
    return obj(GM, components=[
        comp("Gamemanager",
             Fait_boss=False, effect_moee="fx_nearmiss", mount_target=length,
             panel_move=p + "panel_move", Panel_bar=p + "Panel_bar",
             Level_up=p + "victory_panel/Level_up", victory_panel=p + "victory_panel",
             panel_gameOver=p + "panel_gameOver", panel_Failure=p + "panel_Failure",
             turbo_trile="fx_turbo_trail", effectfall="fx_crash", Panel_ADS=p + "Panel_ADS",
             waypoints=lanes, waypoints_800=lanes, waypoints_kav=lanes,
             txt_victory=[p + "victory_panel/txt_lvl", p + "victory_panel/txt_run",
                          p + "victory_panel/txt_tak"],
             moeetxt=p + "moeetxt", panel_Gift=p + "panel_Gift", panel_star=p + "panel_star",
             Panel_tapsell=p + "Panel_tapsell", CoinV="coin_victory"),
        comp("motor_manager", motors=[f"ride_{k}" for k, *_ in RIDES],
             postion_spawnmotor=NEAREST_FIRST[0]),
    ])


def roadside(rng, length):
    # Boxes and carts on the pavements: scenery that obstacls moves into a pavement layer.
    items = []
    x = 30.0
    i = 0
    while x < length + 100:
        far = rng.random() < 0.5
        name = rng.choice(["roadside_box", "roadside_cart"])
        items.append(inst(name, f"{name}_{i}", position=[round(x, 1), 0.6 if far else -4.6]))
        x += rng.uniform(35, 70)
        i += 1
    return obj("roadside", children=items)


def turbos(rng, length, count):
    items = []
    for i in range(count):
        x = round(length * (i + 1) / (count + 1) + rng.uniform(-20, 20), 1)
        lane = rng.randrange(4)
        items.append(inst("turbo", f"turbo_{i}", {".": {"components": {"SpriteRenderer": {
            "sorting_layer": str(lane + 1)}}}}, position=[x, LANE_Y[lane] + 0.35]))
    return obj("turbos", children=items)


def write_level(level):
    (name, theme, length, spacing, _, _, _, _, _, _, music_clip, turbo_count) = level
    far, near, road_tile, sky, text_color, sun = THEMES[theme]
    rng = random.Random(name)
    scene = {"format": 1, "objects": [
        camera(sky, sun, spawner_component(level)),
        sound_manager(music_clip),
        hud(text_color),
        *backdrops(far, near, sun),
        road(road_tile, length, spacing),
        obj("lanes", children=[obj(str(i + 1)) for i in range(4)]),
        roadside(rng, length),
        turbos(rng, length, turbo_count),
        game_manager(length),
    ]}
    write(f"scenes/{name}.json", scene)


def main():
    write_rides()
    write_traffic()
    write_road()
    write_ui_animations()
    for level in LEVELS:
        write_level(level)


if __name__ == "__main__":
    main()
