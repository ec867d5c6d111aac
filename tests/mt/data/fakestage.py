#!/usr/bin/env python3
# A stand-in pipeline stage for tests. It reads NUL-ended requests and
# answers each with its text upper-cased (superblanks untouched), unless the
# request asks for a fault:
#   SWALLOW  hang: answer nothing, read nothing more
#   EXIT     exit at once
#   DROP     flush without any text, as a faulty pair does
#   MARKER   answer, but without the request's end marker
#   NULS     answer with stray NULs between the words
#   NOBEGIN  answer, but without the request's begin marker
#   SLOW     answer after half a second
#   shifts   every start mark of a word after it comes back as an end mark,
#            as a generator that leaves a word empty does, up to the end of
#            the request
# With FAKESTAGE_LOG set, every request is appended to that file, so a test
# can count what reached the pipeline.
import os
import re
import sys
import time


def upper_outside_blanks(s):
    out = []
    in_blank = False
    i = 0
    while i < len(s):
        c = s[i]
        if c == '\\' and i + 1 < len(s):
            out.append(s[i:i + 2] if in_blank else '\\' + s[i + 1].upper())
            i += 2
            continue
        if c == '[':
            in_blank = True
        elif c == ']':
            in_blank = False
        out.append(c if in_blank or c == ']' else c.upper())
        i += 1
    return ''.join(out)


def answer(chunk):
    log = os.environ.get('FAKESTAGE_LOG')
    if log:
        with open(log, 'ab') as f:
            f.write(chunk + b'\n')
    text = chunk.decode('utf-8', 'surrogateescape')
    if 'SWALLOW' in text:
        time.sleep(3600)
    if 'EXIT' in text:
        sys.exit(3)
    if 'DROP' in text:
        return b'\0'
    if 'MARKER' in text:
        text = re.sub(r'\[lwe[^\]]*\]', '', text)
    if 'NOBEGIN' in text:
        text = re.sub(r'\[lwb[^\]]*\]', '', text)
    if 'SLOW' in text:
        time.sleep(0.5)
    out = upper_outside_blanks(text)
    at = out.find('SHIFTS')
    if at >= 0:
        out = out[:at] + re.sub(r'\[\[[^\]/][^\]]*\]\]', '[[/]]', out[at:])
    out = out.encode('utf-8', 'surrogateescape')
    if 'NULS' in text:
        out = out.replace(b' ', b' \0')
    return out + b'\0'


def main():
    buf = b''
    stdin = sys.stdin.buffer
    stdout = sys.stdout.buffer
    while True:
        data = stdin.read1(65536)
        if not data:
            return
        buf += data
        while b'\0' in buf:
            chunk, buf = buf.split(b'\0', 1)
            reply = answer(chunk)
            if reply is not None:
                stdout.write(reply)
                stdout.flush()


main()
