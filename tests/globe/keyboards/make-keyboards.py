#!/usr/bin/env python3
"""Writes the emulated keyboards for the end-to-end tests: a sysfs description (.umockdev) and
the evdev ioctl answers (.ioctl) for each. Run from this folder; the outputs are committed.

umockdev answers an ioctl only when the reply has the size of the request, so every answer is
sized as libevdev asks: 255-byte name buffers and bit masks in whole 64-bit longs."""
import struct

KEY_FN = 0x1D0
EV_KEY = 1
EV_SIZES = {0x02: 8, 0x03: 8, 0x11: 8, 0x01: 96, 0x05: 8, 0x04: 8, 0x15: 16, 0x12: 8}


def mask(size, bits):
    data = bytearray(size)
    for bit in bits:
        data[bit // 8] |= 1 << (bit % 8)
    return bytes(data)


def keyboard(number, name, keys):
    node = "/dev/input/event%d" % number
    sysfs = "/devices/virtual/input/input%d" % number
    with open("%s.umockdev" % base(number), "w") as out:
        out.write(
            "P: %s/event%d\nN: input/event%d\nE: DEVNAME=%s\nE: ID_INPUT=1\nE: ID_INPUT_KEY=1\n"
            "E: ID_INPUT_KEYBOARD=1\nE: MAJOR=13\nE: MINOR=%d\nE: SUBSYSTEM=input\nA: dev=13:%d\n\n"
            "P: %s\nE: NAME=\"%s\"\nE: SUBSYSTEM=input\nA: name=%s\n"
            % (sysfs, number, number, node, 64 + number, 64 + number, sysfs, name, name))
    lines = ["@DEV %s" % node,
             "EVIOCGBIT(0) 8 " + mask(8, [0, EV_KEY]).hex().upper(),
             "EVIOCGNAME %d %s" % (len(name), name.encode().ljust(255, b"\0").hex().upper()),
             "EVIOCGPHYS 0 " + bytes(255).hex().upper(),
             "EVIOCGUNIQ 0 " + bytes(255).hex().upper(),
             "EVIOCGID 0 " + struct.pack("<4H", 3, 0x1209, number, 1).hex().upper(),
             "EVIOCGVERSION 0 " + struct.pack("<i", 0x10001).hex().upper(),
             "EVIOCGPROP 0 " + bytes(8).hex().upper()]
    for ev, size in EV_SIZES.items():
        data = mask(size, keys) if ev == EV_KEY else bytes(size)
        lines.append("EVIOCGBIT(%d) %d %s" % (ev, size, data.hex().upper()))
    lines += ["EVIOCGKEY 0 " + bytes(96).hex().upper(),
              "EVIOCGLED 0 " + bytes(8).hex().upper(),
              "EVIOCGSW 0 " + bytes(8).hex().upper()]
    with open("%s.ioctl" % base(number), "w") as out:
        out.write("\n".join(lines) + "\n")


def touchpad(number, name):
    """A touchpad, no keyboard, whose empty tracking-id range libevdev complains about as it
    opens it (as some touchscreens report theirs)."""
    keyboard(number, name, [0x110])  # BTN_LEFT
    abs_axes = {0x00: (0, 100), 0x01: (0, 100), 0x39: (0, 0)}  # X, Y, ABS_MT_TRACKING_ID
    with open("%s.ioctl" % base(number)) as ioctl:
        lines = ioctl.read().splitlines()
    lines = [line.replace("EVIOCGBIT(0) 8 0300", "EVIOCGBIT(0) 8 0B00")
             .replace("EVIOCGBIT(3) 8 " + bytes(8).hex().upper(),
                      "EVIOCGBIT(3) 8 " + mask(8, list(abs_axes)).hex().upper())
             for line in lines]
    lines += ["EVIOCGABS(%d) 0 %s" % (axis, struct.pack("<6i", 0, low, high, 0, 0, 0).hex().upper())
              for axis, (low, high) in abs_axes.items()]
    with open("%s.ioctl" % base(number), "w") as out:
        out.write("\n".join(lines) + "\n")


def base(number):
    return {10: "fn-keyboard", 11: "plain-keyboard", 12: "fn-keyboard-2", 13: "bad-touchpad"}[number]


# KEY_ESC .. KEY_KPDOT covers letters, digits, both Ctrl, Shift and Alt; 125/126 are the Meta keys.
STANDARD = list(range(1, 84)) + [97, 100, 125, 126]
keyboard(10, "Tremona Test Keyboard Fn", STANDARD + [KEY_FN])
keyboard(11, "Tremona Test Keyboard Plain", STANDARD)
# The first one plugged in again: it comes back under a new node, as the kernel gives it.
keyboard(12, "Tremona Test Keyboard Fn", STANDARD + [KEY_FN])
touchpad(13, "Tremona Test Touchpad")
