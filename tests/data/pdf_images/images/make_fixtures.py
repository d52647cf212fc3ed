# Writes one small PDF per image case, renders it with pdftoppm at 288 dpi
# and keeps the centre of each 4 x 4 block (one sample per image pixel) and keeps, per case:
#   <name>.dict  the image dictionary text (an SMask or Mask stream is named
#                by "SMASK" / "MASK" and stored as <name>.mask.dict/.bin)
#   <name>.bin   the raw stream data
#   <name>.ppm   what pdftoppm drew over a white page
# Case names given on the command line make only those cases.
import subprocess, zlib, os, struct, random, sys
random.seed(7)
W, H = 16, 8
def ramp(n, levels):
    return [(i * 7 + 3) % levels for i in range(n)]
def pack(samples, bits, per_row):
    out = bytearray()
    for r in range(0, len(samples), per_row):
        acc = 0; n = 0
        for s in samples[r:r + per_row]:
            acc = (acc << bits) | s; n += bits
            while n >= 8:
                n -= 8; out.append((acc >> n) & 0xFF)
        if n: out.append((acc << (8 - n)) & 0xFF)
    return bytes(out)
def rle(data):
    out = bytearray()
    for i in range(0, len(data), 100):
        chunk = data[i:i + 100]; out.append(len(chunk) - 1); out += chunk
    return bytes(out + b'\x80')
cases = {}
g8 = pack(ramp(W * H, 256), 8, W)
cases['gray8'] = ('/ColorSpace /DeviceGray /BitsPerComponent 8', g8, None)
cases['gray1_decode'] = ('/ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0]', pack(ramp(W * H, 2), 1, W), None)
cases['gray2'] = ('/ColorSpace /DeviceGray /BitsPerComponent 2', pack(ramp(W * H, 4), 2, W), None)
cases['gray4_flate'] = ('/ColorSpace /DeviceGray /BitsPerComponent 4 /Filter /FlateDecode', zlib.compress(pack(ramp(W * H, 16), 4, W)), None)
rgb = pack(ramp(W * H * 3, 256), 8, W * 3)
cases['rgb8_flate'] = ('/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /FlateDecode', zlib.compress(rgb), None)
cases['rgb16'] = ('/ColorSpace /DeviceRGB /BitsPerComponent 16', pack(ramp(W * H * 3, 65536), 16, W * 3), None)
cases['rgb4_ahx_rl'] = ('/ColorSpace /DeviceRGB /BitsPerComponent 4 /Filter [/ASCIIHexDecode /RunLengthDecode]',
                        rle(pack(ramp(W * H * 3, 16), 4, W * 3)).hex().encode() + b'>', None)
cases['indexed2_clamped'] = ('/ColorSpace [/Indexed /DeviceRGB 2 <FF000000FF000000FF>] /BitsPerComponent 2',
                             pack(ramp(W * H, 4), 2, W), None)
cases['indexed8_gray'] = ('/ColorSpace [/Indexed /DeviceGray 255 <' + ''.join('%02X' % (255 - i) for i in range(256)) + '>] /BitsPerComponent 8', g8, None)
cases['stencil'] = ('/ImageMask true /BitsPerComponent 1', pack(ramp(W * H, 2), 1, W), None)
cases['stencil_decode'] = ('/ImageMask true /Decode [1 0]', pack(ramp(W * H, 2), 1, W), None)
cases['smask'] = ('/ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask SMASK', rgb,
                  ('/ColorSpace /DeviceGray /BitsPerComponent 8', pack([(x * 17) % 256 for y in range(H) for x in range(W)], 8, W)))
cases['mask_image'] = ('/ColorSpace /DeviceGray /BitsPerComponent 8 /Mask MASK', g8,
                       ('/ImageMask true', pack([(x // 4 + y) % 2 for y in range(H) for x in range(W)], 1, W)))
# an image and its mask of different sizes are drawn at the larger of the two
cases['smask_one_pixel'] = ('/Width 1 /Height 1 /ColorSpace /DeviceRGB /BitsPerComponent 8 /SMask SMASK', b'\x20\x80\xe0',
                            ('/ColorSpace /DeviceGray /BitsPerComponent 8', pack([(x * 17 + y * 30) % 256 for y in range(H) for x in range(W)], 8, W)))
cases['mask_stretched'] = ('/ColorSpace /DeviceRGB /BitsPerComponent 8 /Mask MASK', rgb,
                           ('/ImageMask true', pack([(x + y) % 2 for y in range(2) for x in range(4)], 1, 4), (4, 2)))
# a spot colour, as samples and as a gray JPEG (PIL writes it)
spot = '[/Separation /Spot /DeviceRGB << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0.9 0.1 0.2] /N 1 >>]'
cases['separation8'] = ('/ColorSpace ' + spot + ' /BitsPerComponent 8', g8, None)
import io
from PIL import Image
jpeg = io.BytesIO()
Image.frombytes('L', (W, H), g8).save(jpeg, 'JPEG', quality=95)
cases['dct_separation'] = ('/ColorSpace ' + spot + ' /BitsPerComponent 8 /Filter /DCTDecode', jpeg.getvalue(), None)
# Decode arrays on colour samples, on indices and on a colour JPEG
cases['rgb8_decode'] = ('/ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [1 0 0 1 0.2 0.8]', rgb, None)
lookup = ''.join('%02X%02X%02X' % (i, (i * 5) % 256, 255 - i) for i in range(256))
cases['indexed8_decode'] = ('/ColorSpace [/Indexed /DeviceRGB 255 <' + lookup + '>] /BitsPerComponent 8 /Decode [255 0]', g8, None)
jpeg = io.BytesIO()
Image.frombytes('RGB', (W, H), rgb).save(jpeg, 'JPEG', quality=95, subsampling=0)
cases['dct_rgb_decode'] = ('/ColorSpace /DeviceRGB /BitsPerComponent 8 /Decode [1 0 1 0 1 0] /Filter /DCTDecode', jpeg.getvalue(), None)
cases['color_key'] = ('/ColorSpace /DeviceGray /BitsPerComponent 4 /Mask [3 9]', pack(ramp(W * H, 16), 4, W), None)
fax = open('../fax/w13_g4.fax', 'rb').read()
cases['ccitt_g4'] = ('/Width 13 /Height 9 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 13 >>', fax, None)
cases['ccitt_g4_blackis1'] = ('/Width 13 /Height 9 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode /DecodeParms << /K -1 /Columns 13 /BlackIs1 true >>', fax, None)
fax1 = open('../fax/w13_g3_1d.fax', 'rb').read()
cases['ccitt_g3_mask'] = ('/Width 13 /Height 9 /ImageMask true /Filter /CCITTFaxDecode /DecodeParms << /K 0 /Columns 13 >>', fax1, None)
def seg(n, t, data): return struct.pack('>IBBBI', n, t, 0, 1, len(data)) + data
jb = seg(0, 48, struct.pack('>IIIIBH', 13, 9, 0, 0, 0, 0)) + seg(1, 38, struct.pack('>IIiiB', 13, 9, 0, 0, 0) + b'\x01' + fax)
cases['jbig2_mmr'] = ('/Width 13 /Height 9 /ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /JBIG2Decode', jb, None)
cases['jbig2_decode'] = ('/Width 13 /Height 9 /ColorSpace /DeviceGray /BitsPerComponent 1 /Decode [1 0] /Filter /JBIG2Decode', jb, None)
# lossless JPEG 2000 from opj_compress
with open('jpx.ppm', 'wb') as f:
    f.write(b'P6\n%d %d\n255\n' % (W, H) + bytes(rgb[(y * W + x) * 3 + c] for y in range(H) for x in range(W) for c in (0, 1, 2)))
subprocess.run(['opj_compress', '-n', '3', '-i', 'jpx.ppm', '-o', 'jpx.jp2'], check=True, capture_output=True)
cases['jpx_lossless'] = ('/ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /JPXDecode', open('jpx.jp2', 'rb').read(), None)
os.remove('jpx.ppm'); os.remove('jpx.jp2')

def pdf(name, dictionary, data, mask):
    w = H_ = None
    objs = []
    size = '/Width %d /Height %d ' % (W, H) if '/Width' not in dictionary else ''
    d = dictionary
    if mask:
        d = d.replace('SMASK', '5 0 R').replace('MASK', '5 0 R')
    img = b'<< /Type /XObject /Subtype /Image ' + size.encode() + d.encode() + b' /Length %d >>\nstream\n' % len(data) + data + b'\nendstream'
    import re
    iw = int(re.search(r'/Width (\d+)', size + d).group(1)); ih = int(re.search(r'/Height (\d+)', size + d).group(1))
    mw, mh = mask[2] if mask and len(mask) > 2 else (W, H)
    if mask:
        iw, ih = max(iw, mw), max(ih, mh)
    content = b'q %d 0 0 %d 0 0 cm /Im0 Do Q' % (iw, ih)
    objs = [b'<< /Type /Catalog /Pages 2 0 R >>',
            b'<< /Type /Pages /Kids [3 0 R] /Count 1 >>',
            b'<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R /Resources << /XObject << /Im0 6 0 R >> >> >>' % (iw, ih),
            b'<< /Length %d >>\nstream\n' % len(content) + content + b'\nendstream']
    if mask:
        md, mdata = mask[0], mask[1]
        objs.append(b'<< /Type /XObject /Subtype /Image /Width %d /Height %d ' % (mw, mh) + md.encode() + b' /Length %d >>\nstream\n' % len(mdata) + mdata + b'\nendstream')
    else:
        objs.append(b'null')
    objs.append(img)
    out = bytearray(b'%PDF-1.7\n')
    offsets = []
    for i, o in enumerate(objs):
        offsets.append(len(out)); out += b'%d 0 obj\n' % (i + 1) + o + b'\nendobj\n'
    x = len(out)
    out += b'xref\n0 %d\n0000000000 65535 f \n' % (len(objs) + 1)
    for o in offsets: out += b'%010d 00000 n \n' % o
    out += b'trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n' % (len(objs) + 1, x)
    open(name + '.pdf', 'wb').write(out)
    subprocess.run(['pdftoppm', '-r', '288', '-aa', 'no', '-aaVector', 'no', '-singlefile', name + '.pdf', name], check=True)
    # keep the centre of each 4 x 4 block: one sample per image pixel
    big = open(name + '.ppm', 'rb').read()
    header = big.split(b'\n', 3)
    bw, bh = map(int, header[1].split())
    px = header[3]
    small = bytearray()
    for y in range(bh // 4):
        for x in range(bw // 4):
            at = ((y * 4 + 2) * bw + x * 4 + 2) * 3
            small += px[at:at + 3]
    open(name + '.ppm', 'wb').write(b'P6\n%d %d\n255\n' % (bw // 4, bh // 4) + bytes(small))
    os.remove(name + '.pdf')
    open(name + '.dict', 'w').write('<< ' + size + dictionary + ' >>')
    open(name + '.bin', 'wb').write(data)
    if mask:
        open(name + '.mask.dict', 'w').write('<< /Width %d /Height %d ' % (mw, mh) + mask[0] + ' >>')
        open(name + '.mask.bin', 'wb').write(mask[1])
for name, (d, data, mask) in cases.items():
    if len(sys.argv) < 2 or name in sys.argv[1:]:
        pdf(name, d, data, mask)
