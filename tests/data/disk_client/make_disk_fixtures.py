#!/usr/bin/env python3
"""Makes the tax disk fixtures: the disk image that a read-out of the
simulated disk (tests/standins/tax_disk) must give, written here from the
image format independently of the library, with its SHA-1; and server
update packages made with openssl and zip (through the card-data fixture
maker).

Run from this folder: ./make_disk_fixtures.py.
"""
import hashlib
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "card_common"))
import make_fixtures  # noqa: E402

TAXPAYER = b"110108201612345"


def pattern(seed, length):
    return bytes((seed + i) & 0xFF for i in range(length))


def replies(detail_count):
    inquiry = bytes([0x00, 0x80, 0x02, 0x02, 0x1F, 0x00, 0x00, 0x00]) + b"ORVALE  USB SHUIKONG    1.00"
    count = detail_count.to_bytes(4, "little")
    return {
        "120000002400": inquiry,
        "FCFFCCBC53E1AA": bytes([0x90, 0x00]),
        "FCFFCCBC53E109": pattern(0x09, 2),
        "FCFFCCBC53E128": pattern(0x28, 17),
        "FCFFCCBC53E1C9": TAXPAYER + pattern(0xC9, 46),
        "FCFFCCBC53E1A3": bytes([0xA3, 0xA4, 0xA5, 0xA6]) + count + bytes([0x01]),
        "FCFFCCBC53E1A4": pattern(0xA4, 317),
    }


def image(detail_count):
    r = {k: v.hex().upper() for k, v in replies(detail_count).items()}
    records = [
        ("120000002400", r["120000002400"], r["120000002400"], 36, False, "", False),
        ("FCFFCCBC53E140", "", "", 4, True, r["FCFFCCBC53E1AA"], False),
        ("FCFFCCBC53E1AA", "0000", "EEEE", 2, False, "", False),
        ("FCFFCCBC53E109", r["FCFFCCBC53E109"], "EEEE", 2, False, "", False),
        ("FCFFCCBC53E128", r["FCFFCCBC53E128"], "", 17, True, r["FCFFCCBC53E1AA"], True),
        ("FCFFCCBC53E1C9", r["FCFFCCBC53E1C9"], "", 61, False, "", True),
        ("FCFFCCBC53E1A3", r["FCFFCCBC53E1A3"], "", 9, False, "", True),
        ("FCFFCCBC53E1A4", r["FCFFCCBC53E1A4"], "", 317, False, "", True),
    ]
    flag = {True: "TRUE", False: "FALSE"}
    lines = ["<TaxDisk>", "    <CommandRecords>"]
    for command, content, unpowered, length, padding, result, powered in records:
        lines += [
            "         <Record>",
            "             <Command>%s</Command>" % command,
            "             <Content>%s</Content>" % content,
            "             <ContentUnPower>%s</ContentUnPower>" % unpowered,
            "             <ContentLength>%d</ContentLength>" % length,
            "             <AAPadding>%s</AAPadding>" % flag[padding],
            "             <AAResult>%s</AAResult>" % result,
            "             <NeedPowered>%s</NeedPowered>" % flag[powered],
            "         </Record>",
        ]
    lines += ["    </CommandRecords>", "    <FPDetails>"]
    if detail_count != 0xFFFFFFFF:
        for i in range(detail_count):
            lines.append("         <Detail>%s</Detail>" % pattern(i, 2057).hex().upper())
    lines += ["    </FPDetails>", "</TaxDisk>"]
    return "\r\n".join(lines).encode()


def script(records):
    parts = ["<TaxDisk>", "  <QKRecords>"]
    for command, content, length, read in records:
        parts.append("    <Record><Command>%s</Command><Content>%s</Content><ContentLength>%s</ContentLength>"
                     "<bRead>%s</bRead></Record>" % (command, content, length, read))
    parts += ["  </QKRecords>", "</TaxDisk>"]
    return "\r\n".join(parts).encode()


UPDATE = [
    ("FCFFCCBC53E150", "0102030405", "5", "FALSE"),
    ("FCFFCCBC53E1B1", "", "16", "TRUE"),
    ("FCFFCCBC53E151", "A1A2", "2", "true"),
]


def main():
    for name, count in (("expected_image.xml", 2), ("expected_image_no_details.xml", 0)):
        data = image(count)
        with open(os.path.join(HERE, name), "wb") as f:
            f.write(data)
        with open(os.path.join(HERE, name.replace(".xml", ".sha1")), "w") as f:
            f.write(hashlib.sha1(data).hexdigest().upper())
    key = make_fixtures.DES_KEY
    out = lambda name: os.path.join(HERE, name)  # noqa: E731
    make_fixtures.package(script(UPDATE), out("disk_update.pkg"))
    make_fixtures.package(script(UPDATE), out("disk_update_stored.pkg"), mode="stored")
    make_fixtures.package(script([]), out("disk_update_no_records.pkg"))
    make_fixtures.package(script([("FCFFCCBC53E150", "01", "one", "FALSE")]), out("disk_update_bad_length.pkg"))
    # The card client's opening takes the last 24 bytes; the disk's takes the
    # non-zero ones, so these two must fail on the disk.
    make_fixtures.package(script(UPDATE), out("disk_update_noisy_block.pkg"), block=bytes(range(1, 105)) + key)
    zero_key = key[:10] + b"\x00" + key[11:]
    make_fixtures.package(script(UPDATE), out("disk_update_zero_in_key.pkg"), key=zero_key)
    with open(out("update_script.xml"), "wb") as f:
        f.write(script(UPDATE))


if __name__ == "__main__":
    main()
