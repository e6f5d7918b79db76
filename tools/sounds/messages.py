#!/usr/bin/env python3
"""Prints the translated text of every translator message, one per line as
"NUMBER<TAB>TEXT", numbered from 1 in the order of the messages file.

Usage: messages.py MESSAGES_JSON STRINGS_JSON LANGUAGE

MESSAGES_JSON is a list of source strings; STRINGS_JSON holds
strings[<source>][<LANGUAGE>]. Exits with status 1 and names the file and
the message when something is missing, so no voice line is silently skipped.
"""

import json
import sys


def fail(text):
    sys.stderr.write("messages.py: %s\n" % text)
    sys.exit(1)


def load(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except OSError as e:
        fail("cannot read %s: %s" % (path, e.strerror))
    except ValueError as e:
        fail("%s is not valid JSON: %s" % (path, e))


def main(argv):
    if len(argv) != 4:
        sys.stderr.write("usage: messages.py MESSAGES_JSON STRINGS_JSON LANGUAGE\n")
        return 2
    messages_path, strings_path, language = argv[1:]
    messages = load(messages_path)
    table = load(strings_path)
    if not isinstance(messages, list) or not messages:
        fail("%s must be a non-empty list of strings" % messages_path)
    strings = table.get("strings") if isinstance(table, dict) else None
    if not isinstance(strings, dict):
        fail("%s has no \"strings\" object" % strings_path)
    lines = []
    for number, source in enumerate(messages, 1):
        if not isinstance(source, str) or not source.strip():
            fail("%s: message %d is not a non-empty string" % (messages_path, number))
        entry = strings.get(source)
        text = entry.get(language) if isinstance(entry, dict) else None
        if not isinstance(text, str) or not text.strip():
            fail("%s: message %d %r has no %s text" % (strings_path, number, source, language))
        text = " ".join(text.split())  # one line each; espeak needs no line breaks
        lines.append("%d\t%s" % (number, text))
    sys.stdout.write("\n".join(lines) + "\n")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
