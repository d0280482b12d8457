"""Field helpers of the scripts that write the expected scale files."""
import os

def L(text, width):                 # text field, blank fill, cut at the width (text as written bytes)
    b = text.encode('cp1252', errors='replace') if isinstance(text, str) else text
    return b[:width] + b' ' * (width - len(b[:width]))

def B(s):                           # literal bytes of a field worked out by hand
    return s.encode('cp1252')

def write(case, name, records, lengths=None):
    os.makedirs(case, exist_ok=True)
    for r in records:
        if lengths is not None:
            assert len(r) in lengths, (case, name, len(r))
    with open(os.path.join(case, name), 'wb') as f:
        f.write(b''.join(r + b'\r\n' for r in records))
