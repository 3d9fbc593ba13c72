#!/usr/bin/python3
"""Writes a batch file whose only recipient line is BYTES long with no blank in it:
a telefone, a first parameter running on to the end of the line. The template
leaves that parameter out, so only the log carries the line; with --in-message it
goes into the message, and so into the statement, too."""
import sys


def main():
    if len(sys.argv) not in (3, 4) or (len(sys.argv) == 4 and sys.argv[3] != "--in-message"):
        sys.exit("usage: make_long_line.py BYTES BATCH_FILE [--in-message]")
    size = int(sys.argv[1])
    template = "Ola $par1$." if len(sys.argv) == 4 else "Ola, seu pedido foi enviado."
    head = "5511999990000;"
    with open(sys.argv[2], "w", encoding="cp1252", newline="") as batch:
        batch.write("BENCH LAYOUT\r\n" + template + "\r\n")
        batch.write(head + "x" * max(0, size - len(head)) + "\r\n")


if __name__ == "__main__":
    main()
