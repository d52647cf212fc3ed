# five_components.j2k: a lossless 8 x 6 codestream of five 8-bit components, one resolution,
# written by OpenJPEG's opj_compress; component c holds (x * 29 + y * 7 + c * 50) % 256.
import subprocess
w, h, n = 8, 6, 5
raw = bytes((x * 29 + y * 7 + c * 50) % 256 for c in range(n) for y in range(h) for x in range(w))
open('five.raw', 'wb').write(raw)
subprocess.run(['opj_compress', '-i', 'five.raw', '-o', 'five_components.j2k', '-F', '%d,%d,%d,8,u' % (w, h, n), '-n', '1'],
               check=True, stdout=subprocess.DEVNULL)
subprocess.run(['rm', 'five.raw'], check=True)
