import random, subprocess, struct, sys
def pbm(name, w, h, px):
    rb=(w+7)//8
    out=bytearray()
    for y in range(h):
        row=bytearray(rb)
        for x in range(w):
            if px(x,y): row[x>>3]|=0x80>>(x&7)
        out+=row
    open(name,'wb').write(b'P4\n%d %d\n'%(w,h)+out)
random.seed(5)
pbm('w13.pbm',13,9,lambda x,y:(x*7+y*3)%5==0)
pbm('checker.pbm',64,32,lambda x,y:(x+y)%2)
pbm('long.pbm',5000,4,lambda x,y: x>=y*1000 and x< y*1000+2600)
noise=[[random.random()<0.3 for x in range(300)] for y in range(120)]
pbm('noise.pbm',300,120,lambda x,y:noise[y][x])

# Each PBM becomes a TIFF (ppm2tiff), is re-coded by tiffcp with -c g3:1d,
# g3:1d:fill, g3:2d, g3:2d:fill and g4, and the strip bytes are kept as <name>_<kind>.fax.
import struct
def strip(path):
    d = open(path, 'rb').read()
    off = struct.unpack('<I', d[4:8])[0]
    n = struct.unpack('<H', d[off:off + 2])[0]
    tags = {}
    for i in range(n):
        t, ty, c, v = struct.unpack('<HHII', d[off + 2 + 12 * i:off + 14 + 12 * i])
        if ty == 3 and c == 1:
            v &= 0xffff
        tags[t] = (ty, c, v)
    def arr(tag):
        ty, c, v = tags[tag]
        if c == 1:
            return [v]
        f = 'H' if ty == 3 else 'I'
        return list(struct.unpack('<' + f * c, d[v:v + struct.calcsize(f) * c]))
    return b''.join(d[o:o + c] for o, c in zip(arr(273), arr(279)))
for name in ('w13', 'checker', 'long', 'noise'):
    subprocess.run(['ppm2tiff', name + '.pbm', name + '.tif'], check=True)
    for kind in ('g3:1d', 'g3:1d:fill', 'g3:2d', 'g3:2d:fill', 'g4'):
        out = name + '_' + kind.replace(':', '_')
        subprocess.run(['tiffcp', '-c', kind, name + '.tif', out + '.tif'], check=True)
        open(out + '.fax', 'wb').write(strip(out + '.tif'))
