#!/usr/bin/env python3
"""Precision at 1 and at 3 of the Russian term search over a table of learner
queries, for one or more data folders side by side.

  bench/learner_precision.py --dictlookup build/tools/dictlookup \
      [--table tests/data/learner_queries.tsv] [--misses] LABEL=DATA_DIR[,DICTLOOKUP]...

A folder may name its own dictlookup (an earlier build's, for a before and
after: the search that reads cfg/forms is the tool's).

For each query the first hit of `dictlookup term` is looked up in its article
(`dictlookup article`): the English headwords of that term's block, in order.
A query counts at 1 when the table's first word leads the block, at 3 when the
table's second word is among the block's first three.
"""
import argparse
import os
import subprocess
import sys


def read_table(path):
    rows = []
    with open(path, encoding='utf-8') as table:
        for line in table:
            line = line.rstrip('\n')
            if not line or line.startswith('#'):
                continue
            query, first, within = line.split('\t')
            rows.append((query, first, within))
    return rows


def run(dictlookup, data, *arguments):
    result = subprocess.run([dictlookup, '--data', data, *arguments], capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f'{dictlookup} {" ".join(arguments)}: {result.stderr.strip()}')
    return result.stdout


def is_heading(line):
    text = line.strip()
    return bool(text) and not text[0].isascii() and text.upper() == text


def headwords(dictlookup, data, query, articles):
    hits = run(dictlookup, data, 'term', query).splitlines()
    if not hits:
        return None, []
    term, number = hits[0].split('\t')[:2]
    if number not in articles:
        articles[number] = run(dictlookup, data, 'article', number).splitlines()
    lines = articles[number]
    # The look-up lands on the heading that is the row, else on the list of
    # other spellings that holds it; the block is the heading's.
    heading = next((k for k, line in enumerate(lines) if line.strip() == term), None)
    if heading is None:
        for k, line in enumerate(lines):
            if not is_heading(line) and term.lower() in [w.strip() for w in line.split(',')]:
                heading = k
                while heading > 0 and not is_heading(lines[heading]):
                    heading -= 1
                break
    block = []
    if heading is None:
        return term, block
    for line in lines[heading + 1:]:
        if is_heading(line):
            break
        if ' — ' in line or (line and line[0].isascii()):
            block.append(line.split(' — ')[0].strip())
    return term, block


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('--dictlookup', required=True)
    parser.add_argument('--table', default=os.path.join(os.path.dirname(__file__), '..', 'tests', 'data',
                                                        'learner_queries.tsv'))
    parser.add_argument('--misses', action='store_true', help='list the queries that miss')
    parser.add_argument('folders', nargs='+', metavar='LABEL=DATA_DIR[,DICTLOOKUP]')
    args = parser.parse_args()
    table = read_table(args.table)
    print(f'{"folder":<12} {"queries":>7} {"P@1":>7} {"P@3":>7}')
    for spec in args.folders:
        label, data = spec.split('=', 1)
        dictlookup = args.dictlookup
        if ',' in data:
            data, dictlookup = data.split(',', 1)
        articles = {}
        at1 = at3 = 0
        misses = []
        for query, first, within in table:
            term, block = headwords(dictlookup, data, query, articles)
            one = bool(block) and block[0] in first.split('|')
            three = within in block[:3]
            at1 += one
            at3 += three
            if not (one and three):
                misses.append(f'  {query!r}: {term} -> {", ".join(block[:5])}')
        n = len(table)
        print(f'{label:<12} {n:>7} {at1 / n:>7.1%} {at3 / n:>7.1%}')
        if args.misses:
            print('\n'.join(misses))
    return 0


if __name__ == '__main__':
    sys.exit(main())
