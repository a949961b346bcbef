package android.os;

// A stand-in for compiling the game's Java against the JDK (scripts/check-android): only what
// the game calls, with the shapes it calls them by. Nothing here runs.
public final class SystemClock {
    public static long elapsedRealtime() { throw new RuntimeException("stub"); }
}
