#!/usr/bin/env python3
# Writes the results-chart fixtures of this folder (run from anywhere; the
# output is committed):
#   session-60s.json    a timed minute; second 12 reads 43 wpm, raw 60, typos e ×2 and r
#   session-600s.json   ten untimed minutes
#   learn-4.5-stars.json  a learn stage rated 4.5 stars, learn accuracy 96.4
#   practice-cpm.json   a practice minute without a learn context
#   results-*.json      the results screen's fixtures: a result with the
#                       screen's other inputs beside it (practice bests and
#                       changes, a learn context, the day's figures, a
#                       custom text's progress)
# Besides the session's own keys a fixture may carry "shareStars",
# "shareIsLearnMode" and "shareEffectiveAccuracy", the share card's inputs.
import json, math, os, random

HERE = os.path.dirname(os.path.abspath(__file__))
LETTERS = "etaoinsrhl"


def session(seconds, seed, base, uuid, word_set="en_1k", group=None):
    rng = random.Random(seed)
    wpm, raw, errors, by_char = [], [], [], []
    correct = 0
    for s in range(seconds):
        target = base + 8 * math.sin(s / 9.0) + rng.uniform(-4, 4)
        raw_s = max(0.0, round(target + rng.uniform(0, 14), 1))
        correct += raw_s * 5 / 60
        wpm.append(float(int(correct / 5 / ((s + 1) / 60))))
        raw.append(raw_s)
        e = rng.choice([0, 0, 0, 0, 1, 1, 2]) if s % 3 else 0
        counts = {}
        for _ in range(e):
            letter = rng.choice(LETTERS)
            counts[letter] = counts.get(letter, 0) + 1
        errors.append(e)
        by_char.append(counts)
    if seconds >= 12:
        wpm[11], raw[11], errors[11], by_char[11] = 43.0, 60.0, 3, {"e": 2, "r": 1}
    incorrect = sum(errors)
    correct_chars = int(correct)
    result = {
        "id": uuid,
        "date": "2026-03-14T10:15:00Z",
        "duration": float(seconds),
        "targetDuration": seconds if seconds <= 120 else 0,
        "wpm": int(wpm[-1]),
        "rawWpm": int(sum(raw) / len(raw)),
        "cpm": int(wpm[-1] * 5 + 3),
        "accuracy": round(100.0 * correct_chars / (correct_chars + incorrect), 2),
        "consistency": 87.4,
        "correctChars": correct_chars,
        "incorrectChars": incorrect,
        "extraChars": 0,
        "missedChars": 0,
        "wpmHistory": wpm,
        "rawHistory": raw,
        "errorHistory": errors,
        "errorsByCharacterHistory": by_char,
        "language": "en",
        "layoutId": "qwerty_en",
        "wordSetId": word_set,
    }
    if group is not None:
        result["learnGroupIndex"] = group
    return result


def write(name, data):
    with open(os.path.join(HERE, name), "w") as f:
        json.dump(data, f, indent=1)
        f.write("\n")


write("session-60s.json", session(60, 1, 48, "6f1c1c9e-2d9b-4d7e-9a51-0c6a3e6b0a60"))
write("session-600s.json", session(600, 2, 55, "6f1c1c9e-2d9b-4d7e-9a51-0c6a3e6b0600"))
learn = session(60, 3, 32, "6f1c1c9e-2d9b-4d7e-9a51-0c6a3e6b0045", word_set="learn", group=4)
learn.update({"shareStars": 4.5, "shareIsLearnMode": True, "shareEffectiveAccuracy": 96.4})
write("learn-4.5-stars.json", learn)
write("practice-cpm.json", session(60, 4, 62, "6f1c1c9e-2d9b-4d7e-9a51-0c6a3e6b0062"))

practice_pb = session(60, 1, 48, "6f1c1c9e-2d9b-4d7e-9a51-0c6a3e6b0101")
practice_pb.update({
    "practice": {"stars": 4, "pbWpm": practice_pb["wpm"], "pbAccuracy": 97.5, "pbTypos": 1,
                 "delta": {"wpm": 3, "accuracy": -1.2, "typos": -2, "typed": 12, "correct": 14,
                           "incorrect": -2, "pbWpm": 3, "pbAcc": -0.8, "pbTypos": -2}},
    "todayTotalTime": 2700, "sessionsToday": 6, "currentStreak": 4,
    "letterAccuracies": {"E": 91.4, "R": 88.6}})
write("results-practice-pb.json", practice_pb)
learn_screen = session(60, 3, 32, "6f1c1c9e-2d9b-4d7e-9a51-0c6a3e6b0102", word_set="learn", group=4)
learn_screen.update({
    "learn": {"sessionStars": 4.5, "pbWpm": learn_screen["wpm"] + 2, "pbAccuracy": 97.1, "pbTypos": 3,
              "stageLabel": "Stage 5 of 17", "stageNewLetters": ["f", "j"], "stageDrillLetters": ["e", "r", "q"],
              "unlockMessage": "New keys unlocked: G and H!",
              "delta": {"wpm": 2, "accuracy": 0.5, "typos": 1, "typed": 8, "correct": 5, "incorrect": 3,
                        "pbAcc": 0.3}},
    "todayTotalTime": 7500, "sessionsToday": 3, "currentStreak": 1,
    "letterAccuracies": {"E": 91.4, "R": 86.6}})
write("results-learn.json", learn_screen)
custom = session(60, 4, 62, "6f1c1c9e-2d9b-4d7e-9a51-0c6a3e6b0103")
custom.update({
    "practice": {"stars": 3, "pbWpm": custom["wpm"] + 9, "pbAccuracy": 99.2},
    "todayTotalTime": 45, "sessionsToday": 1, "currentStreak": 0,
    "customTextProgress": {"name": "Moby Dick", "fraction": 0.125, "wordsTyped": 42, "completed": False}})
write("results-custom-text.json", custom)
