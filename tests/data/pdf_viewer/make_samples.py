#!/usr/bin/python3
"""Makes the viewer's sample files: an invented electronic VAT invoice with a
table, a QR code and a seal, a long document, a two-size document and a
password-protected one.  Run with Debian's python3 (python3-reportlab).

    make_samples.py OUTPUT_FOLDER INVOICE_PATH
"""
import sys
from pathlib import Path

from reportlab.graphics import renderPDF
from reportlab.graphics.barcode.qr import QrCodeWidget
from reportlab.graphics.shapes import Drawing
from reportlab.lib import colors
from reportlab.lib.pagesizes import A4, landscape
from reportlab.lib.units import mm
from reportlab.lib.pdfencrypt import StandardEncryption
from reportlab.pdfbase import pdfmetrics
from reportlab.pdfbase.ttfonts import TTFont
from reportlab.pdfgen import canvas

FONT_FILE = "/usr/share/fonts/truetype/arphic-gbsn00lp/gbsn00lp.ttf"
pdfmetrics.registerFont(TTFont("Song", FONT_FILE))
BROWN = colors.HexColor("#9c5a2c")
RED = colors.HexColor("#c8102e")


def seal(c, x, y):
    c.saveState()
    c.setStrokeColor(RED)
    c.setFillColor(RED)
    c.setLineWidth(2)
    c.ellipse(x - 22 * mm, y - 14 * mm, x + 22 * mm, y + 14 * mm)
    c.setFont("Song", 9)
    c.drawCentredString(x, y + 6 * mm, "青石桥文具有限公司")
    c.setFont("Song", 7)
    c.drawCentredString(x, y - 1 * mm, "91330100MA2B7Q4X8K")
    c.setFont("Song", 10)
    c.drawCentredString(x, y - 8 * mm, "发票专用章")
    c.restoreState()


def qr(c, x, y, size, text):
    widget = QrCodeWidget(text)
    left, bottom, right, top = widget.getBounds()
    drawing = Drawing(size, size, transform=[size / (right - left), 0, 0, size / (top - bottom), 0, 0])
    drawing.add(widget)
    renderPDF.draw(drawing, c, x, y)


def invoice(path):
    c = canvas.Canvas(str(path), pagesize=(240 * mm, 140 * mm))
    c.setTitle("电子发票")
    w, h = 240 * mm, 140 * mm
    c.setFillColor(BROWN)
    c.setFont("Song", 20)
    c.drawCentredString(w / 2, h - 16 * mm, "浙江增值税电子普通发票")
    c.setStrokeColor(BROWN)
    c.setLineWidth(0.8)
    c.line(w / 2 - 45 * mm, h - 18.5 * mm, w / 2 + 45 * mm, h - 18.5 * mm)
    c.line(w / 2 - 45 * mm, h - 19.5 * mm, w / 2 + 45 * mm, h - 19.5 * mm)
    qr(c, 10 * mm, h - 30 * mm, 22 * mm, "01,10,033001900211,20847513,1280.00,20261228,18274630591827364501,A3F1")
    c.setFont("Song", 9)
    for i, (label, value) in enumerate([("发票代码:", "033001900211"), ("发票号码:", "20847513"),
                                        ("开票日期:", "2026年12月28日"), ("校 验 码:", "18274 63059 18273 64501")]):
        c.setFillColor(BROWN)
        c.drawString(160 * mm, h - (12 + 5 * i) * mm, label)
        c.setFillColor(colors.black)
        c.drawString(176 * mm, h - (12 + 5 * i) * mm, value)
    # The table: buyer, items, totals, seller.
    left, right = 10 * mm, w - 10 * mm
    top = h - 36 * mm
    rows = [top, top - 22 * mm, top - 70 * mm, top - 78 * mm, top - 100 * mm]
    c.setStrokeColor(BROWN)
    c.rect(left, rows[-1], right - left, top - rows[-1])
    for y in rows[1:-1]:
        c.line(left, y, right, y)
    c.line(left + 12 * mm, rows[0], left + 12 * mm, rows[1])
    c.line(left + 12 * mm, rows[3], left + 12 * mm, rows[4])
    c.setFillColor(BROWN)
    c.setFont("Song", 10)
    c.drawString(left + 2 * mm, rows[0] - 12 * mm, "购买方")
    c.drawString(left + 2 * mm, rows[3] - 12 * mm, "销售方")
    c.setFont("Song", 9)
    for block, lines in ((rows[0], [("名    称:", "杭州湖畔软件科技有限公司"), ("纳税人识别号:", "91330106MA28C3LK5T"),
                                    ("地址、电话:", "杭州市西湖区文三路 88 号 0571-88120345"),
                                    ("开户行及账号:", "工商银行文三路支行 1202021109900123456")]),
                         (rows[3], [("名    称:", "青石桥文具有限公司"), ("纳税人识别号:", "91330100MA2B7Q4X8K"),
                                    ("地址、电话:", "杭州市拱墅区莫干山路 12 号 0571-85550102"),
                                    ("开户行及账号:", "建设银行莫干山路支行 3305016127350000321")])):
        for i, (label, value) in enumerate(lines):
            c.setFillColor(BROWN)
            c.drawString(left + 14 * mm, block - (5 + 5 * i) * mm, label)
            c.setFillColor(colors.black)
            c.drawString(left + 40 * mm, block - (5 + 5 * i) * mm, value)
    columns = [left, left + 62 * mm, left + 88 * mm, left + 102 * mm, left + 116 * mm, left + 140 * mm,
               left + 166 * mm, left + 180 * mm, right]
    heads = ["货物或应税劳务、服务名称", "规格型号", "单位", "数量", "单价", "金额", "税率", "税额"]
    items = [["*纸制品*复印纸", "A4 70g", "箱", "10", "185.00", "1850.00", "13%", "240.50"],
             ["*文具*中性笔", "0.5mm", "盒", "20", "24.00", "480.00", "13%", "62.40"],
             ["*文具*文件夹", "A4 蓝色", "个", "50", "6.00", "300.00", "13%", "39.00"]]
    c.setFillColor(BROWN)
    for i, head in enumerate(heads):
        c.drawCentredString((columns[i] + columns[i + 1]) / 2, rows[1] - 5 * mm, head)
    c.setFillColor(colors.black)
    for r, item in enumerate(items):
        for i, value in enumerate(item):
            c.drawCentredString((columns[i] + columns[i + 1]) / 2, rows[1] - (12 + 6 * r) * mm, value)
    c.setFillColor(BROWN)
    c.drawCentredString((columns[0] + columns[1]) / 2, rows[2] + 8, "合    计")
    c.setFillColor(colors.black)
    c.drawCentredString((columns[5] + columns[6]) / 2, rows[2] + 8, "¥2630.00")
    c.drawCentredString((columns[7] + columns[8]) / 2, rows[2] + 8, "¥341.90")
    c.setFillColor(BROWN)
    c.drawString(left + 2 * mm, rows[3] + 8, "价税合计（大写）")
    c.setFillColor(colors.black)
    c.drawString(left + 40 * mm, rows[3] + 8, "贰仟玖佰柒拾壹圆玖角整")
    c.drawString(left + 150 * mm, rows[3] + 8, "（小写）¥2971.90")
    c.setFillColor(BROWN)
    c.drawString(left, rows[4] - 6 * mm, "收款人: 林晓       复核: 周敏       开票人: 陈静")
    seal(c, right - 32 * mm, rows[4] + 12 * mm)
    c.showPage()
    c.save()


def numbered(c, size, text):
    w, h = size
    c.setPageSize(size)
    c.setStrokeColor(colors.HexColor("#1f4e9c"))
    c.setLineWidth(6)
    c.rect(20, 20, w - 40, h - 40)
    c.setFillColor(colors.HexColor("#1f4e9c"))
    c.setFont("Song", 48)
    c.drawCentredString(w / 2, h / 2, text)
    c.showPage()


def long_document(path, pages):
    c = canvas.Canvas(str(path))
    for n in range(1, pages + 1):
        numbered(c, A4, f"第 {n} 页")
    c.save()


def mixed_document(path):
    c = canvas.Canvas(str(path))
    numbered(c, A4, "竖版 1")
    numbered(c, landscape(A4), "横版 2")
    numbered(c, A4, "竖版 3")
    c.save()


def protected(path):
    c = canvas.Canvas(str(path), encrypt=StandardEncryption("secret", ownerPassword="owner", strength=128))
    numbered(c, A4, "加密")
    c.save()


if __name__ == "__main__":
    out = Path(sys.argv[1])
    invoice(Path(sys.argv[2]))
    long_document(out / "long.pdf", 40)
    mixed_document(out / "mixed.pdf")
    protected(out / "protected.pdf")
    # A file that starts like a PDF and holds nothing a reader can use.
    (out / "damaged.pdf").write_bytes(b"%PDF-1.4\n" + bytes(range(256)) * 8 + b"\n%%EOF\n")
