// jTDS (TDS 7.1 by default) against message-store-sim: a long nvarchar(max) value, save points
// with autocommit off, a commit and a rollback, and a prepared call with a send date. What each
// step printed is checked by jtds_proof.py, and the store row by row.
import java.sql.Connection;
import java.sql.DriverManager;
import java.sql.PreparedStatement;
import java.sql.ResultSet;
import java.sql.Savepoint;
import java.sql.Statement;

public class JtdsProof {
    static String call(String message) {
        return "exec cliente_NewDoc 12,7,0,'N','N','" + message + "','5511988887777','L',8,'','L','N'";
    }

    public static void main(String[] args) throws Exception {
        Class.forName("net.sourceforge.jtds.jdbc.Driver");
        String url = "jdbc:jtds:sqlserver://127.0.0.1:" + args[0] + "/" + args[3];
        try (Connection c = DriverManager.getConnection(url, args[1], args[2])) {
            try (Statement s = c.createStatement();
                 ResultSet r = s.executeQuery("select N'" + "\u00e9".repeat(5000) + "'")) {
                r.next();
                System.out.println("long " + r.getString(1).length());
            }
            c.setAutoCommit(false);
            try (Statement s = c.createStatement()) {
                s.execute(call("mantida 1"));
                Savepoint point = c.setSavepoint();
                s.execute(call("desfeita 1"));
                c.rollback(point);
                s.execute(call("mantida 2"));
                c.commit();
                s.execute(call("desfeita 2"));
                c.rollback();
            }
            c.setAutoCommit(true);
            try (PreparedStatement p = c.prepareStatement(
                     "exec cliente_NewDoc 12,7,?,'N','N',?,'5511988887777','L',8,'','L','N'")) {
                p.setString(1, "2027/01/15 08:00");
                p.setString(2, "preparada");
                p.execute();
            }
            try (Statement s = c.createStatement(); ResultSet r = s.executeQuery("select @@TRANCOUNT")) {
                r.next();
                System.out.println("trancount " + r.getInt(1));
            }
        }
        System.out.println("done");
    }
}
