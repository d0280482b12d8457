#!/usr/bin/env python3
"""Writes the expected scale files of tests/scale/golden_test.cpp.

Every record is spelled out field by field with values worked out by hand from the record layouts, so the
expected bytes do not come from the writer under test. Run it from this folder after changing a case."""
from golden_fields import B, L, write

Z11 = B('00000000000')
DESC_C = b'\xC7?' + b'ABCDEFGHIJ' * 4 + b'ABCDEFGH'      # "Ç中" + letters: 60 characters, 50 kept
RECIPE_C = ('abcdefghij' * 100).encode()                   # 1000 characters

# ---- TXITENS.TXT --------------------------------------------------------------------------------------------
tx = [
    B('01') + B('01') + B('0') + B('000123') + B('001590') + B('005') + L('QUEIJO PRATO', 50) + L('Leite, sal e coalho.', 250),
    B('01') + B('00') + B('1') + B('000007') + B('000050') + B('002') + L('PÃO DE QUEIJO', 50) + L('ok', 250),
    B('02') + B('-1') + B('5') + B('123456') + B('00-150') + B('100') + DESC_C + RECIPE_C[:250],
    B('00') + B('00') + B('2') + B('000042') + B('000350') + B('000') + L('AGUA', 50) + b' ' * 250,
]
write('toledo_txitens', 'TXITENS.TXT', tx, {320})

# ---- ITENSMGV.TXT --------------------------------------------------------------------------------------------
head = [
    B('01') + B('0') + B('000123') + B('001590') + B('005') + L('QUEIJO PRATO', 50),
    B('01') + B('1') + B('000007') + B('000050') + B('002') + L('PÃO DE QUEIJO', 50),
    B('02') + B('5') + B('123456') + B('00-150') + B('100') + DESC_C,
    B('00') + B('2') + B('000042') + B('000350') + B('000') + L('AGUA', 50),
]

def item_v23(extra):
    e1, e2 = ('0006', '0000') if extra else ('0000', '0000')
    return [
        head[0] + B('000123') + B('0000') + B('000010') + B('1') + B('0') + B('0003') + B('0000000L2026') + Z11 + B('0')
        + B('0000') + B('0002') + B('0004') + B(e1 if extra else '0000') + B('0007' if extra else '0000') + B('0005') + B('789123456789'),
        head[1] + B('000000') + B('0000') + B('000000') + B('1') + B('1') + B('0003') + B('000000000000') + Z11 + B('0')
        + B('0000') + B('0000') + B('0000') + B('0000') + B('0000') + B('0000') + B('000000000000'),
        head[2] + B('123456') + B('0000') + B('000011') + B('0') + B('1') + B('0003') + B('ABCDEFGHIJKL') + Z11 + B('0')
        + B('0000') + B('0002') + B('0000') + B(e1) + B(e2) + B('0000') + B('000000000000'),
        head[3] + B('000000') + B('0000') + B('000010') + B('1') + B('1') + B('0000') + B('000000000000') + Z11 + B('0')
        + B('0000') + B('0009') + B('0000') + B('0000') + B('0000') + B('0000') + B('000000000000'),
    ]

items_v1 = [
    head[0] + B('000123') + B('000') + B('0010') + B('1') + B('0') + B('0003') + B('0000000L2026') + Z11 + B('0') + B('00'),
    head[1] + B('000007') + B('000') + B('0000') + B('1') + B('1') + B('0003') + B('000000000000') + Z11 + B('0') + B('00'),
    head[2] + B('123456') + B('000') + B('0011') + B('0') + B('1') + B('0003') + B('ABCDEFGHIJKL') + Z11 + B('0') + B('00'),
    head[3] + B('000042') + B('000') + B('0010') + B('1') + B('1') + B('0000') + B('000000000000') + Z11 + B('0') + B('00'),
]

# ---- side files ----------------------------------------------------------------------------------------------
txinfo = [
    B('000123') + L('Receita da casa', 100) + L('Leite, sal e coalho.', 840),
    B('123456') + b'O' * 100 + RECIPE_C[:840],
]
n45 = [
    B('N') + B('000010') + B('0') + B('030') + B('0') + B('01') + B('3') + B('07') + B('0108') + B('0005') + B('072')
    + B('087') + B('051') + B('000') + B('000') + B('01749'),
    B('N') + B('000011') + B('0') + B('100') + B('2') + B('-1') + B('5') + B('26') + B('1234') + B('1234') + B('000')
    + B('000') + B('000') + B('002') + B('100') + B('00000'),
]
rdc = [  # automatic portion flag to galactose
    B('1') + B('010') + B('030') + B('0') + B('01') + B('3') + B('07') + B('0108') + B('0005') + B('000') + B('000')
    + B('072') + B('087') + B('051') + B('000') + B('000') + B('01203') + B('0') + B('1') + B('0') + B('00012') + B('00000'),
    B('0') + B('000') + B('000') + B('1') + B('00') + B('0') + B('28') + B('0000') + B('0000') + B('999') + B('100')
    + B('000') + B('000') + B('000') + B('000') + B('000') + B('00000') + B('1') + B('0') + B('1') + B('00000') + B('00003'),
]
nutri_mgv7 = [
    n45[0] + B('0000') + B('|') + rdc[0] + B('1'),
    n45[1] + B('0000') + B('|') + rdc[1] + B('0') + B('00015') + B('00022') + B('00000') + B('00100'),
]
nutri_triunfo = [n45[0] + B('|') + rdc[0], n45[1] + B('|') + rdc[1]]

tara30 = [B('0002') + B('000015') + L('POTE 250ML', 20), B('0009') + B('000200') + L('BANDEJA', 20)]
tara38 = [B('N') + B('0002') + B('1') + B('000015') + B('005000') + L('POTE 250ML', 20),
          B('N') + B('0009') + B('0') + B('000200') + B('000000') + L('BANDEJA', 20)]
forn = [B('0003') + L('Laticínio', 100) + L('Laticínios Serra Azul Ltda', 56) + L('CNPJ 00.000.000/0001-00', 56) + b' ' * 168,
        B('0003') + L('Outro', 100) + b' ' * 280]
frac = [B('0004') + b' ' * 100 + L('Fracionado na loja', 56) + b' ' * 112]
cons = [B('0005') + b' ' * 100 + L('Manter refrigerado de 0 °C a 5 °C', 56) + b' ' * 112]
ext1 = [B('0006') + L('E1', 100) + L('Linha um', 56) + b' ' * 224]
ext2 = [B('0007') + b' ' * 100 + b' ' * 56 + L('Segunda', 56) + b' ' * 168]
depto = [B('01') + L('FRIOS', 40), B('02') + L('PADARIA ? ?', 40)]
keys = [
    B('01') + B('1') + B('12') + B('000123') + B('0') + L('QUEIJO PRATO', 24) + b' ' * 255,
    B('01') + B('1') + B('03') + B('000007') + B('0') + L('PÃO DE QUEIJO', 24) + b' ' * 255,
    B('02') + B('3') + B('05') + B('123456') + B('0') + DESC_C[:24] + b' ' * 255,
]
notes = [B('OBS') + B('01') + L('TECLADO 1', 100), B('OBS') + B('02') + L('TECLADO 2', 100)]
ope65 = [
    B('001') + L('Maria', 12) + B('S') + B('N') + B('0123') + B('S') + B('015') + L('Maria Aparecida da Silva Santos de', 40),
    B('123') + L('João', 12) + b'\x00' + B('N') + B('9876') + B('N') + B('000') + L('João Ninguém', 40),
]
ope105 = [ope65[0] + L('2000000000012', 40), ope65[1] + b' ' * 40]

common = lambda case: [
    write(case, 'TXINFO.TXT', txinfo, {946}), write(case, 'TXFORN.TXT', forn, {384}),
    write(case, 'FRACIONA.TXT', frac, {272}), write(case, 'CONSERVA.TXT', cons, {272}),
    write(case, 'DEPTO.TXT', depto, {42}),
]

write('mgv5ver1_all_records', 'ITENSMGV.TXT', items_v1, {113})
write('mgv5ver1_all_records', 'INFNUTRI.TXT', n45, {45})
write('mgv5ver1_all_records', 'TARA.TXT', tara30, {30})
common('mgv5ver1_all_records')

write('mgv5_all_records', 'ITENSMGV.TXT', item_v23(False), {150})
write('mgv5_all_records', 'INFNUTRI.TXT', n45, {45})
write('mgv5_all_records', 'TARA.TXT', tara30, {30})
write('mgv5_all_records', 'TXTECLAS.TXT', keys, {291})
common('mgv5_all_records')

for case, nutri, nlen, tara, tlen, ope, olen in [
        ('mgv6_all_records', n45, {45}, tara38, {38}, ope65, {65}),
        ('mgv7_all_records', nutri_mgv7, {111, 131}, tara38, {38}, ope105, {105}),
        ('triunfo_rdc429_all_records', nutri_triunfo, {106}, tara30, {30}, None, None)]:
    write(case, 'ITENSMGV.TXT', item_v23(True), {150})
    write(case, 'INFNUTRI.TXT', nutri, nlen)
    write(case, 'TARA.TXT', tara, tlen)
    write(case, 'TXTECLAS.TXT', notes + keys, {105, 291})
    write(case, 'CAMPEXT1.TXT', ext1, {384})
    write(case, 'CAMPEXT2.TXT', ext2, {384})
    if ope:
        write(case, 'Opecad.txt', ope, olen)
    common(case)
