"""The test desktop's default handler for every hand-off type: appends what it is given to a file, one
line per start, its arguments separated by tabs (a hand-off is one argument: the URL)."""

import sys

record, *given = sys.argv[1:]
with open(record, "a") as f:
    f.write("\t".join(given) + "\n")
