#!/usr/bin/python3
"""A speech server that speaks to no one: it answers the speech protocol
(SSIP) as the speech dispatcher does, so that a screen reader runs where no
audio device is (an X server of its own), and keeps what it was asked to
say in its log, one line each.

    fake_speechd.py SOCKET LOG
"""
import os
import socket
import sys
import threading

sock_path, log_path = sys.argv[1], sys.argv[2]
lock = threading.Lock()
counter = [0]


def serve(conn):
    f = conn.makefile("rwb", buffering=0)
    reading = False
    data = []
    while True:
        line = f.readline()
        if not line:
            return
        text = line.decode("utf-8", "replace").rstrip("\r\n")
        if reading:
            if text == ".":
                reading = False
                with lock:
                    counter[0] += 1
                    with open(log_path, "a", encoding="utf-8") as log:
                        log.write(" ".join(data).replace("\n", " ") + "\n")
                    f.write(b"225-%d\r\n225 OK MESSAGE QUEUED\r\n" % counter[0])
                data = []
            else:
                data.append(text[1:] if text.startswith("..") else text)
            continue
        words = text.split()
        command = words[0].upper() if words else ""
        if command == "SPEAK":
            reading = True
            f.write(b"230 OK RECEIVING DATA\r\n")
        elif command in ("CHAR", "KEY", "SOUND_ICON"):
            f.write(b"225-0\r\n225 OK MESSAGE QUEUED\r\n")
        elif command == "LIST" and len(words) > 1 and words[1].upper() == "OUTPUT_MODULES":
            f.write(b"250-espeak-ng\r\n250 OK MODULE LIST SENT\r\n")
        elif command == "LIST" and len(words) > 1 and words[1].upper() == "SYNTHESIS_VOICES":
            f.write(b"249-French\tfr\tnone\r\n249 OK VOICE LIST SENT\r\n")
        elif command == "LIST":
            f.write(b"249-MALE1\r\n249 OK VOICE LIST SENT\r\n")
        elif command == "QUIT":
            f.write(b"231 HAPPY HACKING\r\n")
            return
        elif command == "HISTORY":
            f.write(b"240-1\r\n240 OK CLIENT ID SENT\r\n")
        elif command == "GET":
            f.write(b"251-0\r\n251 OK GET RETURNED\r\n")
        else:
            f.write(b"200 OK\r\n")


if os.path.exists(sock_path):
    os.unlink(sock_path)
server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
server.bind(sock_path)
server.listen(8)
while True:
    conn, _ = server.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
