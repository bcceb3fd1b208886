# A stand-in Home Assistant for the end-to-end runs:
#   ha_standin.py PORT_FILE ASKED_FILE ANSWER [ARG...]
# ANSWER is Python that defines answer(path) -> (status, body), or None for
# an entity it does not know, for a GET with the runs' token; it sees ARG...
# as `args` and the json module. The port is written once the server
# listens; each request's path is noted, one a line, once its answer is
# sent (or the program dropped it).
import http.server
import json
import sys

port_file, asked_file, code = sys.argv[1:4]
scope = {"json": json, "args": sys.argv[4:]}
exec(code, scope)
answer = scope["answer"]


class Ha(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        if self.headers.get("Authorization") != "Bearer e2e-token":
            status, body = 401, "{}"
        else:
            status, body = answer(self.path) or (404, '{"message":"Entity not found."}')
        data = body.encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        try:
            self.wfile.write(data)
        finally:  # the program drops a large answer's connection
            with open(asked_file, "a") as asked:
                asked.write(self.path + "\n")

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Ha)
open(port_file, "w").write(str(server.server_port))
server.serve_forever()
