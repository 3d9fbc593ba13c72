"""A link between a client and the simulator that holds the reply to the first submission of
cliente_NewDoc calls until the test lets it go: the submission is stored, its answer is on the
wire, and whatever the test does meanwhile (a log-off, a kill) meets a round trip in flight,
however long the client took to get there."""
import socket
import threading

# The calls go out as UTF-16 text in a SQL batch packet.
MARK = "cliente_NewDoc".encode("utf-16-le")


class HeldLink:
    def __init__(self, port):
        self.target = ("127.0.0.1", port)
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.submitted = threading.Event()  # the first submission went to the simulator
        self.holding = threading.Event()  # its reply came back and waits here
        self.released = threading.Event()
        self.sockets = []
        threading.Thread(target=self.accept, daemon=True).start()

    def settings_port(self, settings):
        """The settings the window reads, pointed at this link instead of the simulator."""
        return "\n".join("db.Port=%d" % self.port if line.startswith("db.Port=") else line
                         for line in settings.split("\n"))

    def accept(self):
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            server = socket.create_connection(self.target)
            self.sockets += [client, server]
            threading.Thread(target=self.pump, args=(client, server, True), daemon=True).start()
            threading.Thread(target=self.pump, args=(server, client, False), daemon=True).start()

    def pump(self, source, sink, upstream):
        tail = b""
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                if upstream and not self.submitted.is_set() and MARK in tail + data:
                    self.submitted.set()
                tail = data[-len(MARK):]
                if not upstream and self.submitted.is_set() and not self.released.is_set():
                    self.holding.set()
                    self.released.wait()
                sink.sendall(data)
        except OSError:
            pass
        finally:
            for end in (source, sink):
                try:
                    end.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    def release(self):
        self.released.set()

    def close(self):
        self.released.set()
        self.listener.close()
        for end in self.sockets:
            end.close()
