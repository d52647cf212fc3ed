#!/usr/bin/python3
"""Writes the reader's test files: one small document of our own, the forms
that qpdf rewrites it into, and what qpdf reads from each of them.

  make_fixtures.py   (run in this folder; needs qpdf)

expected.txt holds one line a (file, password): the file, the password
("-" for none), then "refused" or the page count followed by each page's
content, hexadecimal, as qpdf decodes it."""
import json
import subprocess
import zlib

PAGES = 5


def build_source():
    objects = {}
    objects[1] = b"<< /Type /Catalog /Pages 2 0 R /Metadata 20 0 R >>"
    # Pages 1-2 sit in the root; 3-5 in a subtree that carries the resources.
    objects[2] = b"<< /Type /Pages /Kids [4 0 R 5 0 R 3 0 R] /Count 5 >>"
    objects[3] = (b"<< /Type /Pages /Parent 2 0 R /Kids [6 0 R 7 0 R 8 0 R] /Count 3 "
                  b"/Resources << /Font << /F1 9 0 R >> >> >>")
    for index, number in enumerate([4, 5, 6, 7, 8], start=1):
        resources = b"/Resources << /Font << /F1 9 0 R >> >> " if number in (4, 5) else b""
        objects[number] = (b"<< /Type /Page /Parent %d 0 R /MediaBox [0 0 612 792] %s/Contents %d 0 R >>"
                           % (2 if number in (4, 5) else 3, resources, 10 + index))
    objects[9] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"
    for index in range(1, PAGES + 1):
        text = b"BT /F1 24 Tf 72 720 Td (Page %d \\(of five\\)) Tj ET\n" % index
        data = zlib.compress(text) if index % 2 else text
        filters = b"/Filter /FlateDecode " if index % 2 else b""
        objects[10 + index] = b"<< %s/Length %d >>\nstream\n%s\nendstream" % (filters, len(data), data)
    metadata = b"<?xpacket begin?><x:xmpmeta xmlns:x='adobe:ns:meta/'/><?xpacket end?>"
    objects[20] = b"<< /Type /Metadata /Subtype /XML /Length %d >>\nstream\n%s\nendstream" % (len(metadata), metadata)
    objects[21] = b"<< /Title (Reader fixture) /Producer <FEFF00520065006100640065007200> >>"
    out = bytearray(b"%PDF-1.5\n%\xe2\xe3\xcf\xd3\n")
    offsets = {}
    for number in sorted(objects):
        offsets[number] = len(out)
        out += b"%d 0 obj\n%s\nendobj\n" % (number, objects[number])
    size = max(objects) + 1
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % size
    for number in range(1, size):
        out += (b"%010d 00000 n \n" % offsets[number]) if number in offsets else b"0000000000 00000 f \n"
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 21 0 R /ID [<00112233445566778899AABBCCDDEEFF> " \
           b"<00112233445566778899AABBCCDDEEFF>] >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref)
    return bytes(out), offsets, size, xref


def append_update(source, size, xref):
    """An incremental update that amends page 2's content."""
    text = b"BT /F1 24 Tf 72 720 Td (Page 2 amended) Tj ET\n"
    out = bytearray(source)
    offset = len(out)
    out += b"12 0 obj\n<< /Length %d >>\nstream\n%s\nendstream\nendobj\n" % (len(text), text)
    new_xref = len(out)
    out += b"xref\n0 1\n0000000000 65535 f \n12 1\n%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R /Info 21 0 R /Prev %d /ID [<00112233445566778899AABBCCDDEEFF> " \
           b"<00112233445566778899AABBCCDDEEFF>] >>\nstartxref\n%d\n%%%%EOF\n" % (size, xref, new_xref)
    return bytes(out)


def qpdf(*arguments):
    return subprocess.run(["qpdf", *arguments], capture_output=True)


def pages_of(name, password):
    base = [] if password is None else ["--password=" + password]
    result = qpdf(*base, "--json", "--json-key=pages", name)
    if result.returncode not in (0, 3):
        return None
    pages = json.loads(result.stdout)["pages"]
    contents = []
    for page in pages:
        data = b""
        for reference in page["contents"]:
            number = reference.split()[0]
            data += qpdf(*base, "--show-object=" + number, "--filtered-stream-data", name).stdout
        contents.append(data.hex())
    return contents


def main():
    source, _, size, xref = build_source()
    with open("source.pdf", "wb") as f:
        f.write(source)
    with open("updated.pdf", "wb") as f:
        f.write(append_update(source, size, xref))
    variants = {
        "qdf.pdf": ["--qdf", "source.pdf"],
        "objstm.pdf": ["--object-streams=generate", "source.pdf"],
        "linear.pdf": ["--linearize", "--object-streams=generate", "source.pdf"],
        "r2.pdf": ["--allow-weak-crypto", "--encrypt", "user", "owner", "40", "--", "source.pdf"],
        "r2-empty.pdf": ["--allow-weak-crypto", "--encrypt", "", "owner", "40", "--", "source.pdf"],
        "r3.pdf": ["--allow-weak-crypto", "--encrypt", "user", "owner", "128", "--use-aes=n", "--", "source.pdf"],
        "r4.pdf": ["--encrypt", "user", "owner", "128", "--use-aes=y", "--", "--object-streams=generate", "source.pdf"],
        "r4-clear-metadata.pdf": ["--encrypt", "", "owner", "128", "--use-aes=y", "--cleartext-metadata", "--",
                                  "source.pdf"],
        "r5.pdf": ["--encrypt", "user", "owner", "256", "--force-R5", "--", "source.pdf"],
        "r6.pdf": ["--encrypt", "user", "owner", "256", "--", "--object-streams=generate", "source.pdf"],
        "r6-empty.pdf": ["--encrypt", "", "owner", "256", "--", "source.pdf"],
        # A password beyond ASCII, which these revisions store as UTF-8.
        "r6-cjk.pdf": ["--encrypt", "\u5bc6\u7801", "owner", "256", "--", "source.pdf"],
    }
    for name, arguments in variants.items():
        result = qpdf("--static-id", *arguments, name)
        if result.returncode not in (0, 3):
            raise SystemExit(result.stderr.decode())
    lines = []
    for name in ["source.pdf", "updated.pdf", *variants]:
        passwords = [None]
        if name == "r6-cjk.pdf":
            passwords = ["\u5bc6\u7801", "owner", "wrong"]
        elif name.startswith("r"):
            passwords = ["", "user", "owner", "wrong"]
        for password in passwords:
            contents = pages_of(name, password)
            shown = "-" if password is None else (password or '""')
            if contents is None:
                lines.append("%s %s refused" % (name, shown))
            else:
                lines.append("%s %s %d %s" % (name, shown, len(contents), " ".join(contents)))
    with open("expected.txt", "w") as f:
        f.write("\n".join(lines) + "\n")


main()
