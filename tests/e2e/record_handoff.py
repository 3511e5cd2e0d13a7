"""The test desktop's default handler for every hand-off type: appends the URL it is given to a file."""

import sys

record, *given = sys.argv[1:]
with open(record, "a") as f:
    f.write(" ".join(given) + "\n")
