package android.app;

// A stand-in for compiling the game's Java against the JDK (scripts/check-android): only what
// the game calls, with the shapes it calls them by. Nothing here runs.
public class NotificationManager {
    public static final int IMPORTANCE_DEFAULT = 3;
    public void createNotificationChannel(NotificationChannel channel) { throw new RuntimeException("stub"); }
    public void notify(int id, Notification notification) { throw new RuntimeException("stub"); }
}
