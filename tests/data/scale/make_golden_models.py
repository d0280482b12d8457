#!/usr/bin/env python3
"""Writes the expected Filizola, Urano, Urano (S), Urano URF32 and Ramuza files of
tests/scale/golden_models_test.cpp.

Every record is spelled out field by field with values worked out by hand from the record layouts, so the
expected bytes do not come from the writer under test. Only the check values of the Urano records are summed
here, by their rule. Run it from this folder after changing a case."""
from golden_fields import B, L, write

# The items of the test, A to G:
# A weighed 123 "QUEIJO PRATO" 15.90, key 12, tare 0.250, recipe, nutrition (portion 30)
# B unit 7 "PÃO DE QUEIJO" 0.50, months, key 3 without department, A's recipe in lower case, nutrients
#   without description or portion
# C unit 1234567, overlong description with characters outside Windows-1252, price -1.5, shelf life 1000,
#   label model -1, tare 10.0, department with an emoji, 1000-character recipe, negative trans fat
# D weighed 123 again "queijo prato" 1234.56, A's recipe in upper case, A's nutrition
# E unit 42 "AGUA" 3.5, tare 0.015, nothing else
# F weighed 123456 "Linguiça Toscana Artesanal kg" 1234567.00, months, key 150, recipe "Sal", nutrition
#   (portion 100)
# G unit 8 "SAL GROSSO" 2.345
RECIPE_A = 'Leite, sal e coalho.'
RECIPE_C = ('abcdefghij' * 100).encode()
DESC_C = b'\xC7?' + b'ABCDEFGHIJ' * 5 + b'KLMNOPQR'      # "Ç中" and 58 letters
F_DESC = 'Linguiça Toscana Artesanal kg'
STARS = B('*****') + B('****') + B('*****') + B('****')

# ---- Filizola ------------------------------------------------------------------------------------------------
cad = [
    B('000123') + B('P') + L('QUEIJO PRATO', 22) + B('0001590') + B('005') + b' ' * 126 + B('0250'),
    B('000007') + B('U') + L('PÃO DE QUEIJO', 22) + B('0000050') + B('002') + b' ' * 126 + B('0000'),
    B('123456') + B('U') + DESC_C[:22] + B('000-150') + B('100') + b' ' * 126 + B('1000'),
    B('000123') + B('P') + L('queijo prato', 22) + B('0123456') + B('005') + b' ' * 126 + B('0250'),
    B('000042') + B('U') + L('AGUA', 22) + B('0000350') + B('000') + b' ' * 126 + B('0015'),
    B('123456') + B('P') + L(F_DESC, 22) + B('1234567') + B('030') + b' ' * 126 + B('0000'),
    B('000008') + B('U') + L('SAL GROSSO', 22) + B('0000234') + B('000') + b' ' * 126 + B('0000'),
]
setor = [
    L('FRIOS', 12) + B('000123') + B('0001') + B('012'),
    b' ' * 12 + B('000007') + B('0002') + B('003'),
    L(b'PADARIA ? ?', 12) + B('123456') + B('0003') + B('000'),
    L('FRIOS', 12) + B('000123') + B('0004') + B('012'),
    B('AÇOUGUE E FR') + B('123456') + B('0006') + B('150'),
]
nutri_a = (B('000123') + L('Porção de 30 g (1 fatia)', 35) + B('00108') + B('0000') + B('00005') + B('0000')
           + B('00072') + B('0000') + B('00087') + B('0000') + B('00051') + B('0000') + B('00000') + B('0000')
           + B('00000') + B('0000') + STARS + B('01749') + B('0000'))
nutri = [
    nutri_a,
    nutri_a,
    B('123456') + L('100 g', 35) + B('00250') + B('0000') + B('00015') + B('0000') + B('00200') + B('0000')
    + B('00180') + B('0000') + B('00070') + B('0000') + B('00001') + B('0000') + B('00000') + B('0000') + STARS
    + B('00004') + B('0000'),
]
rec_ass = [
    b' ' * 12 + B('000123') + B('000123') + L(RECIPE_A, 840) + B('@'),
    b' ' * 12 + B('000007') + B('000007') + L('leite, sal e coalho.', 840) + B('@'),
    b' ' * 12 + B('123456') + B('123456') + RECIPE_C[:840] + B('@'),
    b' ' * 12 + B('123456') + B('123456') + L('Sal', 840) + B('@'),
]
write('filizola_all_records', 'CADTXT.TXT', cad, {169})
write('filizola_all_records', 'SETORTXT.TXT', setor, {25})
write('filizola_all_records', 'NUTRI.TXT', nutri, {131})
write('filizola_all_records', 'REC_ASS.TXT', rec_ass, {865})

# ---- Urano and Urano (S) -------------------------------------------------------------------------------------
def closed(record):                 # upper-case hexadecimal sum of every byte, at least four digits, ETX
    return record + ('%04X' % sum(record)).encode() + b'\x03'

def common(sep):
    return {
        'A': B('00123') + B('P') + L('QUEIJO PRATO', 20) + B('000015' + sep + '90') + B('0005') + B('D'),
        'B': B('00007') + B('U') + L('PÃO DE QUEIJO', 20) + B('000000' + sep + '50') + B('0002') + B('D'),
        'C': B('12345') + B('U') + DESC_C[:20] + B('-000001' + sep + '50') + B('1000') + B('D'),
        'D': B('00123') + B('P') + L('queijo prato', 20) + B('001234' + sep + '56') + B('0005') + B('D'),
        'E': B('00042') + B('U') + L('AGUA', 20) + B('000003' + sep + '50') + B('0000') + B('D'),
        'F': B('12345') + B('P') + L(F_DESC, 20) + B('1234567' + sep + '00') + B('0030') + B('D'),
        'G': B('00008') + B('U') + L('SAL GROSSO', 20) + B('000002' + sep + '35') + B('0000') + B('D'),
    }

def side_records(c, key):           # nutrition (portion above 0) and recipe (recipe not empty) records
    nutrition = {'A': True, 'D': True, 'F': True}.get(key, False)
    recipe = {'A': RECIPE_A, 'B': 'leite, sal e coalho.', 'C': RECIPE_C, 'D': 'LEITE, SAL E COALHO.',
              'F': 'Sal'}.get(key)
    out = []
    if nutrition:
        out.append(closed(b'\x0b\x02' + c[key] + b' ' * 209))
    if recipe is not None:
        out.append(closed(b'\x0c\x02' + c[key] + (b'' if nutrition else b' ' * 209) + L(recipe, 615)))
    return out

def urano(sep):
    c = common(sep)
    out = []
    for key in 'ABCDEFG':
        out.append(closed(b'\x0a\x02' + c[key]))
        out += side_records(c, key)
    return out

recs = urano(',')
assert len(recs[0]) == 47
write('urano_all_records', 'PRODUTOS.TXT', recs)
write('urano_decimal_point', 'PRODUTOS.TXT', urano('.'))

def main_s(body):                   # check value over positions 3-85 only, lower case
    return b'\x10\x02' + body + ('%04x' % sum(body)).encode() + b'\x03'

TAIL_S = B('D0000') + b' ' * 28
bodies_s = {
    'A': B('000123') + B('P') + L('QUEIJO PRATO', 30) + B('000015.90') + B('0005') + TAIL_S,
    'B': B('000007') + B('U') + L('PÃO DE QUEIJO', 30) + B('000000.50') + B('0002') + TAIL_S,
    'C': B('123456') + B('U') + DESC_C[:30] + B('-000001.50') + B('1000') + TAIL_S,
    'D': B('000123') + B('P') + L('queijo prato', 30) + B('001234.56') + B('0005') + TAIL_S,
    'E': B('000042') + B('U') + L('AGUA', 30) + B('000003.50') + B('0000') + TAIL_S,
    'F': B('123456') + B('P') + L(F_DESC, 30) + B('1234567.00') + B('0030') + TAIL_S,
    'G': B('000008') + B('U') + L('SAL GROSSO', 30) + B('000002.35') + B('0000') + TAIL_S,
}
c = common('.')
recs_s = []
for key in 'ABCDEFG':
    recs_s.append(main_s(bodies_s[key]))
    recs_s += side_records(c, key)
assert len(recs_s[0]) == 90
write('urano_s_all_records', 'PRODUTOS.TXT', recs_s)

# ---- Urano URF32 ---------------------------------------------------------------------------------------------
produtos = [
    B('   123') + B('*') + B('0') + L('QUEIJO PRATO', 20) + B('    15,90') + B('    5') + B('D'),
    B('     7') + B('*') + B('6') + L('PÃO DE QUEIJO', 20) + B('     0,50') + B('    2') + B('M'),
    B('123456') + B('*') + B('6') + DESC_C[:20] + B('    -1,50') + B(' 1000') + B('D'),
    B('   123') + B('*') + B('0') + L('queijo prato', 20) + B(' 1,234,56') + B('    5') + B('D'),
    B('    42') + B('*') + B('6') + L('AGUA', 20) + B('     3,50') + B('    0') + B('D'),
    B('123456') + B('*') + B('0') + L(F_DESC, 20) + B('1,234,567') + B('   30') + B('M'),
    B('     8') + B('*') + B('6') + L('SAL GROSSO', 20) + B('     2,35') + B('    0') + B('D'),
]
Z6 = B('000000')
nutri_urf_a = (B('  123') + B('000030') + B('00108') + B('000005') + B('000072') + B('000087') + B('000051')
               + Z6 + Z6 + B('17490'))
inf = [
    nutri_urf_a,
    B('    7') + Z6 + B('00000') + B('000125') + Z6 + Z6 + Z6 + Z6 + Z6 + B('00000'),
    B('12345') + Z6 + B('12345') + Z6 + Z6 + Z6 + Z6 + B('0000-2') + B('001000') + B('00000'),
    nutri_urf_a,
    B('   42') + Z6 + B('00000') + Z6 + Z6 + Z6 + Z6 + Z6 + Z6 + B('00000'),
    B('12345') + B('000100') + B('00250') + B('000015') + B('000200') + B('000180') + B('000070') + B('000001')
    + Z6 + B('00045'),
    B('    8') + Z6 + B('00000') + Z6 + Z6 + Z6 + Z6 + Z6 + Z6 + B('00000'),
]
write('urano_urf32_all_records', 'PRODUTOS.TXT', produtos, {43})
write('urano_urf32_all_records', 'INFORMACOESNUTRICIONAIS.TXT', inf, {57})
write('urano_urf32_all_records', 'PRODUTOSINFORMACOESNUTRICIONAIS.TXT',
      [B('   123') + B('  123'), B('   123') + B('  123'), B('123456') + B('12345')], {11})
write('urano_urf32_all_records', 'RECEITAS.TXT',
      [B('0123') + B(' ') + L(RECIPE_A, 254), B('1234') + B(' ') + RECIPE_C[:254], B('1234') + B(' ') + L('Sal', 254)],
      {259})
write('urano_urf32_all_records', 'PRODUTOSRECEITAS.TXT',
      [B('   123') + B('  123'), B('123456') + B('12345'), B('123456') + B('12345')], {11})

# ---- Ramuza --------------------------------------------------------------------------------------------------
def groups(qtd, values):            # eight numbered groups: portion and one value each
    return b''.join(B('%02d' % (i + 1)) + B(qtd) + B(v) for i, v in enumerate(values))

EMPTY4 = B('00' + '00000' + '000') * 4
Z13 = B('0' * 13)
groups_a = groups('00030', ['108', '050', '720', '875', '510', '000', '000', '174'])
zero_groups = groups('00000', ['000'] * 8)
ramuza = [
    B('0001') + B('A0') + B('000123') + B('001590') + B('0') + B('005') + Z13 + B('02500') + B('01') + groups_a
    + EMPTY4 + B('##') + L('QUEIJO PRATO', 24) + B('####'),
    B('0002') + B('A0') + B('000007') + B('000050') + B('1') + B('002') + Z13 + B('00000') + B('00')
    + groups('00000', ['000', '125', '000', '000', '000', '000', '000', '000']) + EMPTY4 + B('##')
    + L('PÃO DE QUEIJO', 24) + B('####'),
    B('0003') + B('A0') + B('123456') + B('00-150') + B('1') + B('100') + Z13 + B('10000') + B('-1')
    + groups('00000', ['123', '000', '000', '000', '000', '-25', '100', '000']) + EMPTY4 + B('##') + DESC_C[:24]
    + B('####'),
    B('0004') + B('A0') + B('000123') + B('123456') + B('0') + B('005') + Z13 + B('02500') + B('01') + groups_a
    + EMPTY4 + B('##') + L('queijo prato', 24) + B('####'),
    B('0005') + B('A0') + B('000042') + B('000350') + B('1') + B('000') + Z13 + B('00150') + B('00') + zero_groups
    + EMPTY4 + B('##') + L('AGUA', 24) + B('####'),
    B('0006') + B('A0') + B('123456') + B('123456') + B('0') + B('030') + Z13 + B('00000') + B('12')
    + groups('00100', ['250', '150', '200', '180', '700', '010', '000', '045']) + EMPTY4 + B('##') + L(F_DESC, 24)
    + B('####'),
    B('0007') + B('A0') + B('000008') + B('000234') + B('1') + B('000') + Z13 + B('00000') + B('00') + zero_groups
    + EMPTY4 + B('##') + L('SAL GROSSO', 24) + B('####'),
]
write('ramuza_all_records', 'RAMUZA_ORIGINAL.TXT', ramuza, {192})

# ---- the scale controller's TXITENS.TXT (tests/scale/balanca_controller_test.cpp) ---------------------------
# Products: 12 "Queijo Prato kg" 49.90 weighed ("S"), 7 days; 2^32+1 "Pão Francês" 12.999 unit ("s"), 70000
# days (low 16 bits 4464); 5 "Bolo" 3.50 unit (null). Every item: department 1, label model 1, no recipe.
write('controller_txitens', 'TXITENS.TXT', [
    B('01') + B('01') + B('0') + B('000012') + B('004990') + B('007') + L('Queijo Prato kg', 50) + b' ' * 250,
    B('01') + B('01') + B('1') + B('000001') + B('001299') + B('446') + L('Pão Francês', 50) + b' ' * 250,
    B('01') + B('01') + B('1') + B('000005') + B('000350') + B('000') + L('Bolo', 50) + b' ' * 250,
], {320})
