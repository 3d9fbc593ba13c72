#!/usr/bin/python3
"""Writes a batch file of N recipients and, beside it, the text the tool sends for
it as a bsqldb input: the same cliente_NewDoc statements in the same submissions,
each in the tool's own wrapper (one transaction under TRY/CATCH), one submission per
line and a "go" line after each. bsqldb keeps the line feed that ends the line, so
each of its submissions is the tool's text and one LF more."""
import sys

SUBMIT_EVERY = 100
LABEL = "BENCH LAYOUT"
TEMPLATE = "Ola $par1$, seu pedido $par2$ foi enviado."


def sql_str(text):
    return "'" + text.replace("'", "''") + "'"


def statement(codigo_cliente, codigo, mensagem, telefone):
    args = [str(codigo_cliente), str(codigo), "0", sql_str("N"), sql_str("N"),
            sql_str(mensagem), sql_str(telefone), sql_str("API LAYOUT ARQUIVO 2"), "8",
            sql_str(""), sql_str("API LAYOUT 2 : " + LABEL), sql_str("N")]
    return "exec cliente_NewDoc " + ",".join(args) + ";\r"


# As the tool wraps a submission: it runs whole or not at all.
OPENING = "SET XACT_ABORT ON;\rBEGIN TRY\rBEGIN TRANSACTION;\r"
CLOSING = ("COMMIT TRANSACTION;\rEND TRY\rBEGIN CATCH\rIF @@TRANCOUNT > 0 ROLLBACK TRANSACTION;\rTHROW;\rEND "
           "CATCH;")


def submission(statements):
    return OPENING + "".join(statements) + CLOSING + "\ngo\n"


def main():
    if len(sys.argv) != 6:
        sys.exit("usage: make_batch.py RECIPIENTS BATCH_FILE BSQLDB_FILE CODIGO_CLIENTE CODIGO")
    recipients = int(sys.argv[1])
    codigo_cliente, codigo = int(sys.argv[4]), int(sys.argv[5])
    with open(sys.argv[2], "w", encoding="cp1252", newline="") as batch, \
         open(sys.argv[3], "w", encoding="cp1252", newline="") as peer:
        batch.write(LABEL + "\r\n" + TEMPLATE + "\r\n")
        pending = []
        for i in range(recipients):
            telefone = "5511%09d" % i
            nome, pedido = "Cliente %d" % i, "P%07d" % i
            batch.write("%s;%s;%s\r\n" % (telefone, nome, pedido))
            mensagem = TEMPLATE.replace("$par1$", nome).replace("$par2$", pedido)
            pending.append(statement(codigo_cliente, codigo, mensagem, telefone))
            line_number = i + 3  # label and template count as lines 1 and 2
            if line_number % SUBMIT_EVERY == 0:
                peer.write(submission(pending))
                pending = []
        if pending:
            peer.write(submission(pending))


if __name__ == "__main__":
    main()
