#!/usr/bin/env python3
"""Figures of the Russian term index of data folders compiled from the Mueller
dictionary: how many (term, headword) pairs come only from the translation of
an example or from the tail of a phrase cut at a comma, and how many headwords
no term reaches.

  bench/term_index_figures.py --index mueller7.index --dict mueller7.dict.dz \
      --dictlookup build/tools/dictlookup [--hunspell-dic ru_RU.dic] LABEL=DATA_DIR...

The source is read here, independently of mkdata: a paragraph starts at a
line whose first word is a marker (1. 1) а) _I); ";" outside brackets ends an
item; an item whose own text holds a Latin letter is an example, and every
item after it in its paragraph translates an example, as do the sub-senses
(а) б) ...) under a paragraph that ends with an untranslated example. A
one-word piece after a phrase in the same item is a tail when it is not a
dictionary form (a stem of the Hunspell dictionary, where one is given) or,
without that dictionary, when it ends like the phrase's last word.
"""
import argparse
import gzip
import re
import subprocess
import sys

DIGITS = 'ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/'
MARKER = re.compile(r'^(\d{1,3}\)|\d{1,3}\.(?=\s|$)|[а-яё]\)|_[IVX]+(?=[\s\[_=]|$))')
WORD = re.compile(r'[А-Яа-яЁё]+(?:-[А-Яа-яЁё]+)*')
SINGLE = re.compile(r'^[А-Яа-яЁё]+(?:-[А-Яа-яЁё]+)*$')


def number(text):
    value = 0
    for c in text:
        value = value * 64 + DIGITS.index(c)
    return value


def entries(index_path, dict_path):
    data = gzip.open(dict_path).read()
    for line in open(index_path, encoding='utf-8'):
        word, offset, length = line.rstrip('\n').split('\t')
        if word.startswith('00-database'):
            continue
        text = data[number(offset):number(offset) + number(length)].decode('utf-8')
        lines = text.split('\n')
        yield lines[0].strip(), lines[1:]


def paragraphs(lines):
    result = []
    for line in lines:
        stripped = line.strip()
        if not stripped:
            continue
        marker = MARKER.match(stripped)
        if not result or marker:
            result.append(stripped)
        elif re.search(r'[а-яёa-z]-$', result[-1], re.I):
            result[-1] += stripped
        else:
            result[-1] += ' ' + stripped
    return result


def own_text(item):
    """The item without remarks, transcriptions and labels."""
    out, depth = [], 0
    for c in item:
        if c in '({':
            depth += 1
            out.append(' ')
        elif c in ')}' and depth > 0:
            depth -= 1
            out.append(' ')
        else:
            out.append(' ' if depth > 0 else c)
    text = ''.join(out)
    text = re.sub(r'\[[^\]]*\]', ' ', text)
    return re.sub(r'_[A-Za-zА-Яа-яЁё0-9-]+\.?', ' ', text)


def items_of(paragraph):
    items, depth, current = [], 0, []
    for c in MARKER.sub('', paragraph, count=1):
        if c in '({[':
            depth += 1
        elif c in ')}]' and depth > 0:
            depth -= 1
        if c == ';' and depth == 0:
            items.append(''.join(current))
            current = []
        else:
            current.append(c)
    items.append(''.join(current))
    return items


def classify(lines, stems):
    """(words of sense translations, one-word pieces of examples, tails)."""
    sense_words, example_singles, tails = set(), set(), set()
    example_open = False
    for paragraph in paragraphs(lines):
        sub_sense = re.match(r'^[а-яё]\)', paragraph) is not None
        items = [own_text(item) for item in items_of(paragraph)]
        in_example = sub_sense and example_open
        for item in items:
            example = re.search('[A-Za-z]', item) is not None
            pieces = [piece.strip() for piece in item.split(',')]
            if example or in_example:
                in_example = True
                for piece in pieces:
                    for word in WORD.findall(piece):
                        example_singles.add(word.upper())
                continue
            for k, piece in enumerate(pieces):
                words = WORD.findall(piece)
                if SINGLE.match(piece) and k > 0 and len(WORD.findall(pieces[k - 1])) > 1:
                    word, last = piece.lower(), WORD.findall(pieces[k - 1])[-1].lower()
                    tail = (word not in stems) if stems else word[-2:] == last[-2:]
                    if tail:
                        tails.add(piece.upper())
                        continue
                for word in words:
                    sense_words.add(word.upper())
        last = items[-1] if items else ''
        example_open = re.search('[A-Za-z]', last) is not None and re.search('[А-Яа-яЁё]', last) is None
    return sense_words, example_singles, tails


def article_pairs(dictlookup, data):
    """(term, headword) pairs and the headwords listed, from the articles."""
    terms = open(f'{data}/cfg/lb.bs', 'rb').read().decode('cp1251').split('\r\n')
    numbers = open(f'{data}/cfg/lb_1.bs', 'rb').read().decode('cp1251').split('\r\n')
    pairs, listed = set(), set()
    for number_text in sorted(set(n for n in numbers if n)):
        text = subprocess.run([dictlookup, '--data', data, 'article', number_text], capture_output=True,
                              check=True).stdout.decode('utf-8')
        heading = None
        for line in text.split('\n'):
            if line and line == line.upper() and re.match('[А-ЯЁ]', line):
                heading = line
                continue
            if heading is None or not line or re.match('[а-яё]', line):
                continue  # the spellings under a heading
            headwords = [line.split(' — ')[0]] if ' — ' in line or ',' not in line else line.split(', ')
            for headword in headwords:
                pairs.add((heading, headword.upper()))
                listed.add(headword.upper())
    rows = len([t for t in terms if t])
    return pairs, listed, rows


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--index', required=True)
    parser.add_argument('--dict', required=True)
    parser.add_argument('--dictlookup', required=True)
    parser.add_argument('--hunspell-dic')
    parser.add_argument('folders', nargs='+')
    args = parser.parse_args()
    stems = set()
    if args.hunspell_dic:
        for line in open(args.hunspell_dic, encoding='utf-8'):
            stems.add(line.split('/')[0].strip().lower())
    source = {}
    for headword, lines in entries(args.index, args.dict):
        sense, example, tail = classify(lines, stems)
        known = source.setdefault(headword.upper(), [set(), set(), set()])
        known[0] |= sense
        known[1] |= example
        known[2] |= tail
    print(f'{len(source)} headwords in the source')
    for spec in args.folders:
        label, data = spec.split('=', 1)
        pairs, listed, rows = article_pairs(args.dictlookup, data)
        from_examples = from_tails = 0
        for term, headword in pairs:
            sense, example, tail = source.get(headword, (set(), set(), set()))
            if term in sense:
                continue
            if term in example:
                from_examples += 1
            elif term in tail:
                from_tails += 1
        unreached = sum(1 for headword in source if headword not in listed)
        print(f'{label}: {rows} rows, {len(pairs)} pairs; pairs only from examples {from_examples}, '
              f'only from comma tails {from_tails}; headwords reached by no term {unreached} '
              f'({100.0 * unreached / len(source):.1f}%)')


if __name__ == '__main__':
    sys.exit(main())
