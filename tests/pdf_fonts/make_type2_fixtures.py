"""Writes the two small OpenType CFF fonts that exercise the Type 2 operators:

  make_type2_fixtures.py OUTPUT_FOLDER

type2-operators.otf draws with every path, hint, flex, subroutine and accent
operator, and is checked against fontTools' outlines; type2-arithmetic.otf
computes its coordinates with the arithmetic and storage operators, which
fontTools does not run, and is checked against values worked out by hand.
"""
import os
import sys

from fontTools.cffLib import GlobalSubrsIndex, SubrsIndex
from fontTools.fontBuilder import FontBuilder
from fontTools.misc.psCharStrings import T2CharString

SQUARE = [100, 0, 'rmoveto', 500, 0, 0, 500, -500, 0, 'rlineto']

OPERATORS = {
    # A box (with a width on rmoveto), which a name the font lacks draws too.
    '.notdef': [450, 50, 0, 'rmoveto', 400, 0, 0, 700, -400, 0, 'rlineto',
                50, -650, 'rmoveto', 0, 600, 300, 0, 0, -600, 'rlineto', 'endchar'],
    # The advance width comes first on the first stack-clearing operator.
    'A': [600, 10, 20, 30, 40, 'hstemhm', 50, 60, 'vstemhm', 'hintmask', b'\xc0', 100, 'hmoveto',
          200, 300, 400, 'hlineto', 50, 60, 70, 80, 90, 100, 'vlineto', 'endchar'],
    'B': [50, 50, 'rmoveto', 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 'rcurveline',
          10, 0, 0, 10, 20, 30, 40, 50, 60, 70, 'rlinecurve', 5, 10, 20, 30, 40, 15, 25, 35, 45,
          'vvcurveto', 5, 10, 20, 30, 40, 15, 25, 35, 45, 'hhcurveto', 'endchar'],
    'C': [20, 'vmoveto', 10, 20, 30, 40, 50, 60, 70, 80, 5, 'vhcurveto', 10, 20, 30, 40, 50, 60, 70, 80,
          90, 'hvcurveto', 'endchar'],
    'D': [10, 20, 'vstem', 'cntrmask', b'\x80', 0, 0, 'rmoveto', 10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 50,
          'flex', 10, 20, 30, 40, 50, 60, 70, 'hflex', 10, 20, 30, 40, 50, 60, 70, 80, 90, 'hflex1',
          10, 20, 30, 40, 50, 60, 70, 80, 90, 100, 110, 'flex1', 100, 20, 30, 40, 50, 60, 70, 80, 90, 10,
          110, 'flex1', 'endchar'],
    'E': [0, 0, 'rmoveto', -106, 'callsubr', -107, 'callgsubr', 'endchar'],
    # Accented characters: endchar with a base and an accent of the standard
    # encoding (A is 65, grave 193, acute 194), also after a width.
    'acute': [200, 700, 'rmoveto', 100, 0, 0, 100, 'rlineto', 'endchar'],
    'Aacute': [550, 30, 65, 194, 'endchar'],
    'grave': [200, 700, 'rmoveto', 100, 100, 'rlineto', 'endchar'],
    'Agrave': [600, 450, -20, 65, 193, 'endchar'],
    'Z': SQUARE + ['endchar'],
}

# Each glyph draws one line from (100, 100); its end is worked out by the
# arithmetic in the comment (the test has the same numbers).
ARITHMETIC = {
    '.notdef': ['endchar'],
    'a': [100, 100, 'rmoveto', 7, 5, 'add', 20, 6, 'sub', 'rlineto', 'endchar'],        # 12 14
    'b': [100, 100, 'rmoveto', 6, 7, 'mul', 9, 3, 'div', 'rlineto', 'endchar'],         # 42 3
    'c': [100, 100, 'rmoveto', 5, 'neg', -8, 'abs', 'rlineto', 'endchar'],              # -5 8
    'd': [100, 100, 'rmoveto', 49, 'sqrt', 9, 'dup', 'add', 'rlineto', 'endchar'],      # 7 18
    'e': [100, 100, 'rmoveto', 3, 4, 'exch', 'rlineto', 'endchar'],                     # 4 3
    'f': [100, 100, 'rmoveto', 5, 8, 1, 'index', 'add', 'rlineto', 'endchar'],          # 5 13
    'g': [100, 100, 'rmoveto', 1, 2, 3, 3, 1, 'roll', 'drop', 'rlineto', 'endchar'],    # 3 1
    'h': [100, 100, 'rmoveto', 11, 5, 'put', 22, 5, 'get', 'rlineto', 'endchar'],       # 22 11
    'i': [100, 100, 'rmoveto', 1, 0, 'and', 1, 0, 'or', 'rlineto', 'endchar'],          # 0 1
    'j': [100, 100, 'rmoveto', 0, 'not', 4, 4, 'eq', 'rlineto', 'endchar'],             # 1 1
    'k': [100, 100, 'rmoveto', 10, 20, 5, 6, 'ifelse', 30, 40, 7, 6, 'ifelse', 'rlineto', 'endchar'],  # 10 40
    'l': [100, 100, 'rmoveto', 5, 0, 'div', -4, 'sqrt', 'rlineto', 'endchar'],          # 0 0
    # Results keep six decimals: 1/3 is 0.333333, times 3000 is 999.999.
    'm': [100, 100, 'rmoveto', 1, 3, 'div', 3000, 'mul', 0, 'rlineto', 'endchar'],      # 999.999 0
    # An escape operator that Type 2 doesn't define (12 38) is skipped and
    # leaves its operands for rlineto: 100 100 rmoveto 12 14 <12 38> rlineto.
    'n': bytes([239, 239, 21, 151, 153, 12, 38, 5, 14]),                                # 12 14
}


def build(path, programs, local, global_):
    order = list(programs)
    fb = FontBuilder(1000, isTTF=False)
    fb.setupGlyphOrder(order)
    fb.setupCharacterMap({ord(n): n for n in order if len(n) == 1})
    subrs = SubrsIndex()
    for program in local:
        subrs.append(T2CharString(program=program))
    # A program given as bytes is the charstring itself.
    charstrings = {name: T2CharString(bytecode=program) if isinstance(program, bytes) else T2CharString(program=program)
                   for name, program in programs.items()}
    private = {'Subrs': subrs} if local else {}
    fb.setupCFF('Type2Fixture', {'FullName': 'Type2Fixture'}, charstrings, private)
    cff = fb.font['CFF '].cff
    for program in global_:
        cff.GlobalSubrs.append(T2CharString(program=program))
    for index in (subrs, cff.GlobalSubrs):
        for cs in index:
            cs.private = cff.topDictIndex[0].Private
            cs.globalSubrs = cff.GlobalSubrs
    fb.setupHorizontalMetrics({name: (600, 0) for name in order})
    fb.setupHorizontalHeader(ascent=800, descent=-200)
    fb.setupNameTable({'familyName': 'Type2Fixture', 'styleName': 'Regular'})
    fb.setupOS2()
    fb.setupPost()
    # fontTools can't run the arithmetic operators, so it must not measure the glyphs.
    fb.font.recalcBBoxes = False
    fb.save(path)


def main():
    folder = sys.argv[1]
    # Fewer than 1240 subroutines: the bias is 107.
    build(os.path.join(folder, 'type2-operators.otf'), OPERATORS,
          local=[[10, 10, 'rlineto', 'return'], [20, 0, 'rlineto', -107, 'callsubr', 'return']],
          global_=[[0, 30, 'rlineto', 'return']])
    build(os.path.join(folder, 'type2-arithmetic.otf'), ARITHMETIC, local=[], global_=[])


if __name__ == '__main__':
    main()
