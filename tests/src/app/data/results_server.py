#!/usr/bin/env python3
"""A stand-in results service on 127.0.0.1 for the uploader tests.

Usage: results_server.py LOG_FILE ANSWER...
Prints its port on the first line, then answers the n-th request with the n-th ANSWER:
  ok:<json>       200 with the JSON text
  pieces:<json>   200 with the JSON text sent in two parts, a pause between them
  status:<code>   that status with a JSON body that names an id
Every request is appended to LOG_FILE as one JSON line (method, path, content type, body).
The server ends after the last answer, when the test ends it, or after 30 minutes at the latest
(a runner uploads only after a whole benchmark loop, which takes minutes on a busy machine).
"""
import http.server
import json
import sys
import threading
import time

log_path = sys.argv[1]
answers = sys.argv[2:]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"  # answers "Expect: 100-continue" at once

    def do_PUT(self):
        length = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(length).decode("latin-1")
        with open(log_path, "a") as log:
            log.write(json.dumps({"method": "PUT", "path": self.path,
                                  "contentType": self.headers.get("Content-type", ""),
                                  "body": body}) + "\n")
        kind, _, payload = answers.pop(0).partition(":")
        status = 200
        if kind == "status":
            status = int(payload)
            payload = '{"submission_id": 99, "reference_url": "http://wrong"}'
        data = payload.encode()
        self.send_response(status)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Connection", "close")
        self.end_headers()
        if kind == "pieces":
            half = len(data) // 2
            self.wfile.write(data[:half])
            self.wfile.flush()
            time.sleep(0.2)
            self.wfile.write(data[half:])
        else:
            self.wfile.write(data)
        if not answers:
            threading.Thread(target=self.server.shutdown).start()

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
timer = threading.Timer(1800, server.shutdown)
timer.daemon = True
timer.start()
server.serve_forever()
