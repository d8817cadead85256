"""Ghostscript's rendering of a slug for the slug checks: the program's
kvlslug.ps with the type size before its markers and the text shown as a hex
string, on a 612 pt wide page of the strip's height, as CMYK samples."""
import subprocess


def render_slug(template, size, text, dpi, height, scratch):
    """template: path of kvlslug.ps; size: the type size text ("8.00");
    text: the slug text; height: the page height in points; scratch: a file
    for the job. Returns (width, rows, samples)."""
    prologue = open(template, 'rb').read()
    for marker in (b'ptsize', b'setwid'):
        prologue = prologue.replace(b'10 ' + marker, size.encode() + b' ' + marker, 1)
    open(scratch, 'wb').write(prologue + b'<' + text.encode().hex().encode() + b'> show showpage end\n')
    pam = subprocess.run(['gs', '-q', '-dSAFER', '-dNOPAUSE', '-sDEVICE=pamcmyk32', '-r%d' % dpi,
                          '-dDEVICEWIDTHPOINTS=612', '-dDEVICEHEIGHTPOINTS=%s' % height, '-dFIXEDMEDIA',
                          '-o', '-', scratch], capture_output=True, check=True).stdout
    head, body = pam.split(b'ENDHDR\n', 1)
    fields = dict(l.split(b' ', 1) for l in head.split(b'\n')[1:] if b' ' in l)
    return int(fields[b'WIDTH']), int(fields[b'HEIGHT']), body
